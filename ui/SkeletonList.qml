// Placeholder of a list: rows with an optional leading square and an optional second line.
import QtQuick
import LaSorel.Ui

Skeleton {
    id: root
    property int rows: 8
    property bool withSquare: true
    property bool withSecondLine: true
    property real padding: 16

    clip: true

    Column {
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding

        Repeater {
            model: root.rows
            Item {
                id: row
                required property int index
                width: parent.width
                height: 18 + Math.max(root.withSquare ? 32 : 0, lines.height)

                SkeletonBox {
                    id: square
                    visible: root.withSquare
                    x: 0
                    y: 9
                    boxWidth: 32
                    height: 32
                    radius: 8
                }
                Column {
                    id: lines
                    x: root.withSquare ? 44 : 0
                    width: row.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 7
                    SkeletonLine { height: 12; widthFraction: 0.8 * Theme.skeletonLongWidth(row.index) }
                    SkeletonLine { visible: root.withSecondLine; height: 9; widthFraction: Theme.skeletonShortWidth(row.index) }
                }
            }
        }
    }
}
