import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One tab of the ribbon's title row: the label, bold in the primary colour over a bar when it is the shown tab.
AbstractButton {
    id: button
    property string label
    property bool selected: false

    implicitWidth: text.implicitWidth + 20
    implicitHeight: 40
    hoverEnabled: true
    Accessible.name: label

    contentItem: Item {
        Text {
            id: text
            anchors.centerIn: parent
            text: button.label
            textFormat: Text.PlainText
            color: button.selected ? Theme.accent : Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: button.selected ? Font.Bold : Font.Medium
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2.5
            color: Theme.accent
            visible: button.selected
        }
    }
    background: Rectangle { color: button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent" }
}
