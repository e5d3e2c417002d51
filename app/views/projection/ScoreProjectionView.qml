// A projected score over the whole surface of an output: the systems broken again into rows of the output's width
// in a column that scrolls to the played row (page mode), or all measures on one strip that scrolls under the
// played measure (line mode). It takes the `ProjectedScore` value alone and its own size; the caches, the palette
// (light or dark, applied to the colours the grids paint with, never as a filter over the output) and the
// following live in `ScoreProjection`.
import QtQuick
import LaSorel

Rectangle {
    id: view
    objectName: "scoreProjectionView"

    // A ProjectedScore value (the projection inputs' "score").
    property var score
    readonly property alias projection: model

    color: model.paper
    clip: true

    ScoreProjection {
        id: model
        score: view.score
        viewWidth: view.width
        viewHeight: view.height
        pageArea: pageFlick
        pageColumn: pageColumn
        lineArea: lineFlick
    }

    readonly property real a: model.unit
    readonly property real b: model.margin

    Flickable {
        id: pageFlick
        objectName: "pageScroll"
        anchors.fill: parent
        visible: model.shown && !model.lineMode
        interactive: false
        contentWidth: width
        // Room below the end, so that the last rows can be scrolled up to the top.
        contentHeight: pageColumn.height + 0.6 * height

        Column {
            id: pageColumn
            width: pageFlick.width

            ScoreHeaderRow {
                width: pageColumn.width
                projection: model
            }

            Repeater {
                model: model.rowCount
                delegate: SystemAnchor {
                    width: pageColumn.width
                    projection: model
                    leftPadding: view.b
                    rightPadding: view.b
                    topPadding: 6 * view.a
                    bottomPadding: 16 * view.a
                    nearTop: pageFlick.contentY - 0.1 * pageFlick.height
                    nearBottom: pageFlick.contentY + 1.25 * pageFlick.height
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: model.shown && model.lineMode

        ScoreHeaderRow {
            id: lineHeader
            width: parent.width
            projection: model
        }

        Item {
            y: lineHeader.height
            width: parent.width
            height: Math.max(0, parent.height - lineHeader.height)
            clip: true

            Flickable {
                id: lineColumn
                anchors.fill: parent
                interactive: false
                contentWidth: width
                contentHeight: Math.max(view.height - (model.header ? 50 * view.a : 0) - 24 * view.a,
                                        lineFlick.height)

                Flickable {
                    id: lineFlick
                    objectName: "lineScroll"
                    width: lineColumn.width
                    height: lineGrid.height
                    y: (lineColumn.contentHeight - height) / 2
                    interactive: false
                    contentWidth: model.lineWidth + 2 * view.b
                    contentHeight: height

                    SolfaSystemGrid {
                        id: lineGrid
                        objectName: "lineGrid"
                        x: view.b
                        width: model.lineWidth
                        // A long line is painted only around the part on screen.
                        viewport: Qt.rect(lineFlick.contentX - x, 0, lineFlick.width, height)
                        Component.onCompleted: model.placeLine(lineGrid)
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: pageScroll
        target: pageFlick
        property: "contentY"
        easing.type: Easing.InOutQuad
    }
    NumberAnimation {
        id: lineScroll
        target: lineFlick
        property: "contentX"
        easing.type: Easing.InOutQuad
    }

    Connections {
        target: model
        function onPageMove(target, durationMs) {
            view.scrollTo(pageScroll, pageFlick, "contentY", target, durationMs)
        }
        function onLineMove(target, durationMs) {
            view.scrollTo(lineScroll, lineFlick, "contentX", target, durationMs)
        }
    }

    function scrollTo(animation, flick, property, target, durationMs) {
        animation.stop()
        if (durationMs <= 0) {
            flick[property] = target
            return
        }
        animation.to = target
        animation.duration = durationMs
        animation.start()
    }
}
