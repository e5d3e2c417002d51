// One row of a projected score's page: its grid inside the padding. It records its place under its index in the
// projection's row anchors, moves its entry when given another index and drops it when removed, so that a row
// index taken over by another anchor is never removed by the old one.
import QtQuick
import LaSorel

Item {
    id: anchor

    required property int index
    property ScoreProjection projection: null
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0
    // The part of the column near the view, in the column's coordinates: only a row within it draws its grid, so
    // a long score paints the few rows on screen rather than all of them.
    property real nearTop: -Infinity
    property real nearBottom: Infinity
    readonly property alias grid: grid

    height: topPadding + grid.height + bottomPadding

    SolfaSystemGrid {
        id: grid
        objectName: "rowGrid"
        x: anchor.leftPadding
        y: anchor.topPadding
        width: Math.max(0, anchor.width - anchor.leftPadding - anchor.rightPadding)
        visible: anchor.y + anchor.height >= anchor.nearTop && anchor.y <= anchor.nearBottom
    }

    onIndexChanged: if (projection) projection.placeRow(index, anchor, grid)
    onProjectionChanged: if (projection) projection.placeRow(index, anchor, grid)
    Component.onCompleted: if (projection) projection.placeRow(index, anchor, grid)
    Component.onDestruction: if (projection) projection.releaseRow(anchor)
}
