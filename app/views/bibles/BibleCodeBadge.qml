import QtQuick
import LaSorel.Ui

// The short code of a Bible version in a small rounded box, filled with the accent when selected.
Rectangle {
    property alias text: label.text
    property bool selected: false
    implicitWidth: 40
    implicitHeight: 26
    radius: 7
    color: selected ? Theme.accent : Theme.panel
    border.color: selected ? Theme.accent : Theme.border
    clip: true
    Text {
        id: label
        anchors.centerIn: parent
        width: parent.width - 4
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        elide: Text.ElideNone
        font.pixelSize: 11
        font.bold: true
        color: parent.selected ? Theme.panel : Theme.text
    }
}
