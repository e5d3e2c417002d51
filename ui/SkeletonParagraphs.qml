// Placeholder of a text page: an optional title line, then paragraphs whose last line is short.
import QtQuick
import LaSorel.Ui

Skeleton {
    id: root
    property int paragraphs: 3
    property int linesPerParagraph: 4
    property bool withTitle: true
    property real lineHeight: 14
    property real maxWidth: 700
    property real padding: 24
    readonly property alias column: column

    clip: true

    Item {
        anchors.fill: parent
        anchors.margins: root.padding

        Column {
            id: column
            width: Math.min(parent.width, root.maxWidth)
            anchors.horizontalCenter: parent.horizontalCenter

            SkeletonLine { visible: root.withTitle; widthFraction: 0.45; height: 22 }
            Item { visible: root.withTitle; width: 1; height: 24 }

            Repeater {
                model: root.paragraphs
                Column {
                    id: paragraph
                    required property int index
                    width: column.width
                    topPadding: index > 0 ? 22 : 0
                    spacing: root.lineHeight * 0.9
                    Repeater {
                        model: root.linesPerParagraph
                        SkeletonLine {
                            required property int index
                            objectName: "line_" + paragraph.index + "_" + index
                            availableWidth: paragraph.width
                            height: root.lineHeight
                            widthFraction: Theme.skeletonLineWidth(paragraph.index, index, root.linesPerParagraph)
                        }
                    }
                }
            }
        }
    }
}
