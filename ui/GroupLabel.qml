import QtQuick
import LaSorel.Ui

// A small group heading inside a sidebar; pages pass 20, 10, 12, 6 as padding, or none.
Item {
    id: group
    property string text
    property real leftPadding: 20
    property real topPadding: 10
    property real rightPadding: 12
    property real bottomPadding: 6

    implicitHeight: label.implicitHeight + topPadding + bottomPadding
    Text {
        id: label
        x: group.leftPadding
        y: group.topPadding
        width: group.width - group.leftPadding - group.rightPadding
        text: group.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.muted
    }
}
