import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The return window's choice of what the outputs show: this machine ("Ici") or the received NDI source. Shown
// only while reception has a source; a click anywhere on the pill switches.
AbstractButton {
    id: pill
    property var model
    property var app
    function t(text) { return pill.app.tr(text, pill.app.textRevision) }
    objectName: "remote-switch"
    visible: pill.model.remoteShown
    checkable: false
    checked: pill.model.remoteOn
    hoverEnabled: true
    implicitHeight: 30
    implicitWidth: segments.implicitWidth + 4
    Accessible.role: Accessible.CheckBox
    Accessible.name: pill.t("Source des sorties")
    Accessible.checkable: true
    Accessible.checked: pill.model.remoteOn
    onClicked: pill.model.toggleRemote()
    // The source's name comes from the network: plain text.
    PlainToolTip { visible: pill.hovered; text: pill.model.remoteTooltip; delay: 400 }

    component Segment: Rectangle {
        id: segment
        property string label
        property bool selected
        radius: 6
        color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : "transparent"
        Layout.fillHeight: true
        Layout.maximumWidth: caption.implicitWidth + 12
        Layout.preferredWidth: caption.implicitWidth + 12
        Layout.fillWidth: true
        Text {
            id: caption
            anchors { fill: parent; leftMargin: 6; rightMargin: 6; topMargin: 3; bottomMargin: 3 }
            textFormat: Text.PlainText
            text: segment.label
            color: segment.selected ? Theme.accent : Theme.muted
            font.pixelSize: 12
            font.weight: segment.selected ? 600 : 400
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
        }
    }

    background: Rectangle {
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: pill.model.remoteOn ? Theme.accent : Theme.border
    }
    contentItem: RowLayout {
        id: segments
        anchors { fill: parent; leftMargin: 2; rightMargin: 2; topMargin: 2; bottomMargin: 2 }
        spacing: 2
        Segment { objectName: "remoteHere"; label: pill.t("Ici"); selected: !pill.model.remoteOn }
        GlyphIcon { glyph: Glyphs.arrowRight; size: 14; color: Theme.muted }
        Segment { objectName: "remoteSource"; label: pill.model.remoteName; selected: pill.model.remoteOn }
    }
}
