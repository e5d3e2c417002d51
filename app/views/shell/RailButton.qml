import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One square button of the navigation rail: the filled icon when its page is shown, a dot for a badge.
Item {
    id: button
    property var entry
    property var app
    readonly property string label: app ? app.tr(entry.label, app.textRevision) : entry.label
    signal activated()
    objectName: "rail:" + (entry.location !== "" ? entry.location : "menu")
    width: 68
    height: 50
    Accessible.role: Accessible.Button
    Accessible.name: label
    // The guided tour points at the button by its tour key.
    Component.onCompleted: if (entry && entry.tourKey) TourTargets.attach(entry.tourKey, button)

    Rectangle {
        anchors.centerIn: parent
        width: 44
        height: 44
        radius: 10
        color: button.entry.selected ? Theme.accentSoft : (hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent")
        Behavior on color { ColorAnimation { duration: 200 } }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: button.entry.glyph !== ""
            text: button.entry.glyph
            font.family: "Segoe UI Symbol"
            font.pixelSize: 22
            color: button.entry.selected ? Theme.accent : Theme.muted
        }
        SorelIcon {
            objectName: "railIcon"
            anchors.centerIn: parent
            visible: button.entry.glyph === ""
            name: button.entry.selected ? button.entry.selectedIcon : button.entry.icon
            size: 22
            color: button.entry.selected ? Theme.accent : Theme.muted
        }
        Rectangle {
            visible: button.entry.badge
            width: 8; height: 8; radius: 4
            color: Theme.accent
            anchors { right: parent.right; top: parent.top; margins: 6 }
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.activated() }
    // Translated texts come from outside: drawn as plain text.
    PlainToolTip { visible: hover.hovered; text: button.label; placement: "right" }
}
