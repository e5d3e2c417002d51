import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One header layout of the score as a miniature on a white card, its label under it; the document's own layout
// is the selected tile. `miniature` is the ribbon's: lines of bars, each line with its left, centred and right
// parts.
AbstractButton {
    id: tile
    property string label
    property string description
    property bool selected: false
    property var miniature: []

    implicitWidth: 100
    implicitHeight: 70
    hoverEnabled: true
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: tile.selected ? Theme.accentSoft : "transparent"
        border.color: tile.selected ? Theme.accent : Theme.border
    }
    contentItem: Column {
        spacing: 4
        padding: 5
        Rectangle {
            objectName: "card"
            width: tile.width - 10
            height: 40
            radius: 3
            color: "white"
            Column {
                anchors.centerIn: parent
                width: 80
                spacing: 3
                Repeater {
                    model: tile.miniature
                    Item {
                        required property var modelData
                        width: 80
                        height: Math.max(left.height, centre.height, right.height)
                        component Bars: Row {
                            property var bars: []
                            spacing: 3
                            Repeater {
                                model: parent.bars
                                Item {
                                    required property var modelData
                                    width: modelData.kind === "text" ? label.implicitWidth : modelData.width
                                    height: modelData.kind === "text" ? label.implicitHeight : modelData.height
                                    Rectangle {
                                        visible: modelData.kind !== "text"
                                        anchors.fill: parent
                                        radius: height / 2
                                        color: modelData.kind === "strong" ? "#FF15181F" : "#FF9AA3B2"
                                    }
                                    Text {
                                        id: label
                                        visible: modelData.kind === "text"
                                        text: modelData.text || ""
                                        textFormat: Text.PlainText
                                        font.pixelSize: 7
                                        font.italic: true
                                        color: "#FF15181F"
                                    }
                                }
                            }
                        }
                        Bars { id: left; bars: modelData.left; anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter }
                        Bars { id: centre; bars: modelData.centre; anchors.horizontalCenter: parent.horizontalCenter; anchors.verticalCenter: parent.verticalCenter }
                        Bars { id: right; bars: modelData.right; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
        Text {
            width: tile.width - 10
            text: tile.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            color: tile.selected ? Theme.accent : Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }
    PlainToolTip {
        visible: tile.hovered && tile.description !== ""
        text: tile.description
    }
}
