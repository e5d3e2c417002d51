import QtQuick
import QtQuick.Controls
import LaSorel

// All systems side by side on one line that scrolls sideways at lineScale (zoom x 1.35) and follows the playing
// measure. A horizontal list over the sheet's rows; each block is as wide as its measure widths, which the sheet
// computes again only when the system's view key moves.
Item {
    id: root

    property ScoreSheet sheet
    property var backgroundHandler: null
    readonly property real zoom: sheet ? sheet.zoom : 1
    readonly property real s: sheet ? sheet.lineScale : 1.35
    readonly property ListView list: line
    // A follow scroll is under way.
    readonly property bool scrolling: scroll.running

    function background() {
        if (backgroundHandler) {
            backgroundHandler()
            return
        }
        sheet.clearChosenCell()
        root.forceActiveFocus()
    }
    // Keeps the playing measure in view, as `solfaFollowLine` decides.
    function follow() {
        if (!sheet || sheet.playingSystem < 0)
            return
        const block = line.itemAtIndex(sheet.playingSystem)
        if (!block)
            return
        const move = sheet.followLine(line.width > 0, line.contentX - line.originX, line.width,
                                      line.contentWidth - line.width, block.x - line.originX)
        if (move.kind === "jump") {
            scroll.stop()
            line.contentX = line.originX + move.target
        } else if (move.kind === "animate") {
            scroll.stop()
            scroll.to = line.originX + move.target
            scroll.duration = move.duration
            scroll.start()
        }
    }
    function showSystem(system) { line.positionViewAtIndex(system, ListView.Beginning) }

    focus: true

    Connections {
        target: root.sheet
        function onBeatChanged() { root.follow() }
    }

    Rectangle {
        id: paper
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 16
        color: "white"

        TapHandler { onTapped: root.background() }

        Row {
            id: titleLine
            x: 24 * root.s
            y: 16 * root.s
            Text {
                objectName: "lineTitle"
                text: root.sheet ? (root.sheet.header.title || "") : ""
                textFormat: Text.PlainText
                color: "#FF15181F"
                font.family: root.sheet ? (root.sheet.header.titleFamily || "Literata") : "Literata"
                font.pixelSize: Math.max(1, Math.round(16 * root.zoom))
            }
            Text {
                anchors.baseline: parent.children[0].baseline
                text: root.sheet ? root.sheet.lineDetails : ""
                textFormat: Text.PlainText
                color: "#FF15181F"
                font.pixelSize: Math.max(1, Math.round(14 * root.zoom))
            }
        }

        ListView {
            id: line
            objectName: "lineSheet"
            x: 24 * root.s
            y: titleLine.y + titleLine.height + 10 * root.s
            width: paper.width - 48 * root.s
            height: paper.height - y - 24 * root.s
            orientation: ListView.Horizontal
            spacing: 2 * root.s
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.sheet ? root.sheet.rows : null
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }

            NumberAnimation {
                id: scroll
                target: line
                property: "contentX"
                easing.type: Easing.InOutQuad
            }

            delegate: Column {
                id: block
                required property int system
                required property int viewKey
                required property var playing
                width: root.sheet ? root.sheet.lineBlockWidth(system, viewKey) : 0

                SystemHeader {
                    width: block.width
                    sheet: root.sheet
                    system: block.system
                    viewKey: block.viewKey
                }
                Item { width: 1; height: 4 * root.s }
                PlayingSystem {
                    width: block.width
                    sheet: root.sheet
                    system: block.system
                    playing: block.playing
                    scale: root.s
                    widths: root.sheet ? root.sheet.lineWidths(block.system, block.viewKey) : []
                    showLabels: block.system === 0
                }
            }
        }
    }
}
