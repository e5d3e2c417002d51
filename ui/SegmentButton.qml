import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// One choice of a `SegmentedControl`: `checked` says whether it is the chosen one (bound by the page to its
// state, so it is not checkable of its own); an optional glyph before the label.
T.AbstractButton {
    id: control
    property string glyph: ""
    property string tooltip: ""
    checkable: false
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    height: parent ? parent.height : implicitHeight
    implicitWidth: content.implicitWidth + 24
    implicitHeight: 30
    font.family: Theme.fontFamily
    font.pixelSize: 13
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: checked

    background: Rectangle {
        radius: 8
        color: control.checked ? Theme.accentSoft : (control.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent")
        border.width: control.checked ? 1 : 0
        border.color: Theme.accent
        Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 150 } }
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            GlyphIcon {
                visible: control.glyph !== ""
                anchors.verticalCenter: parent.verticalCenter
                glyph: control.glyph
                size: 14
                color: control.checked ? Theme.accent : Theme.muted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font.family: control.font.family
                font.pixelSize: control.font.pixelSize
                font.weight: control.checked ? Font.DemiBold : Font.Normal
                color: control.checked ? Theme.accent : Theme.text
                opacity: control.enabled ? 1 : 0.45
            }
        }
    }
    PlainToolTip { visible: control.hovered && control.tooltip !== ""; text: control.tooltip }
}
