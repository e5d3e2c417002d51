import QtQuick
import LaSorel.Ui

// A compact segmented choice: one segment per (already translated) label; `chosen(index)` reports a choice.
Row {
    id: choice
    property var labels: []
    property int index: 0
    signal chosen(int index)
    spacing: 0

    Repeater {
        model: choice.labels
        Rectangle {
            required property int index
            required property string modelData
            objectName: choice.objectName + "_" + index
            width: label.implicitWidth + 16
            height: 26
            radius: 6
            color: index === choice.index ? Theme.accentSoft : "transparent"
            border.width: 1
            border.color: index === choice.index ? Theme.accent : Theme.border
            Text {
                textFormat: Text.PlainText
                id: label
                anchors.centerIn: parent
                text: modelData
                font.pixelSize: 12
                color: index === choice.index ? Theme.accent : Theme.text
            }
            TapHandler { onTapped: choice.chosen(index) }
        }
    }
}
