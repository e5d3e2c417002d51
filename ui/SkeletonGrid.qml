// Placeholder of a tile grid: tiles flowing left to right and wrapping, each a box and a caption line.
import QtQuick
import LaSorel.Ui

Skeleton {
    id: root
    property int tiles: 12
    property real tileWidth: 200
    property real aspectRatio: 16 / 9
    property real padding: 16

    clip: true

    Flow {
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 16

        Repeater {
            model: root.tiles
            Column {
                id: tile
                required property int index
                width: root.tileWidth
                spacing: 8
                SkeletonBox { boxWidth: root.tileWidth; height: root.tileWidth / root.aspectRatio; radius: 12 }
                SkeletonLine { height: 10; widthFraction: Theme.skeletonShortWidth(tile.index) }
            }
        }
    }
}
