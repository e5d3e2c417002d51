import QtQuick
import LaSorel.Ui

// One command group of the ribbon's band: its columns side by side (each one control under the other, or a line
// of controls side by side), then its label, with a thin line on its right.
Item {
    id: group
    // The `RibbonGroupItem` and the `ScoreRibbon`.
    property QtObject group
    property var ribbon

    implicitWidth: Math.max(columns.implicitWidth, label.implicitWidth) + 16
    width: implicitWidth

    Row {
        id: columns
        x: 8
        y: 4
        height: parent.height - label.height - 10
        spacing: 6
        Repeater {
            model: group.group ? group.group.columns : []
            Column {
                required property var modelData
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Repeater {
                    model: modelData
                    Row {
                        required property var modelData
                        spacing: 4
                        Repeater {
                            model: modelData
                            RibbonControl {
                                required property var modelData
                                tool: modelData
                                ribbon: group.ribbon
                            }
                        }
                    }
                }
            }
        }
    }
    Text {
        id: label
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 3
        anchors.horizontalCenter: parent.horizontalCenter
        text: group.group ? group.group.label : ""
        textFormat: Text.PlainText
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 11
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 6
        width: 1
        color: Theme.border
    }
}
