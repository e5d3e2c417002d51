import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A choice chip of the highlight filter, with the category's colour as a small disc.
AbstractButton {
    id: chip
    property bool selected: false
    property color dot: "transparent"
    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    background: Rectangle {
        radius: 16
        color: chip.selected ? Theme.accentSoft : Theme.surface
        border.color: chip.selected ? Theme.accent : Theme.border
    }
    contentItem: Row {
        id: row
        spacing: 6
        leftPadding: 12
        Rectangle {
            visible: chip.dot.a > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: chip.dot
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            color: Theme.text
            text: chip.text
        }
    }
}
