import QtQuick
import LaSorel

// The editor's sheet in the layout the controller chooses (`ScoreViewMode`): vertical, page or line.
Item {
    id: root

    property ScoreSheet sheet
    // The page's `_background`, for a tap on the sheet that no control takes.
    property var backgroundHandler: null
    readonly property Item current: loader.item

    // Brings the blocks of systems `first` to `last` into view, animated over `duration` as `page.revealMove`
    // says; a block not made yet (far from the view) is jumped to.
    function revealSystems(first, last, duration, page) {
        const sheet = loader.item
        if (!sheet || !sheet.blockOf)
            return
        const list = sheet.list
        const a = list.itemAtIndex(sheet.blockOf(first))
        if (!a) {
            reveal.stop()
            list.positionViewAtIndex(sheet.blockOf(first), ListView.Beginning)
            return
        }
        const b = list.itemAtIndex(sheet.blockOf(last)) || a
        const move = page.revealMove(list.contentY, list.height, list.originY - list.topMargin,
                                     Math.max(list.originY - list.topMargin,
                                              list.originY + list.contentHeight + list.bottomMargin - list.height),
                                     a.y, a.y + a.height, b.y, b.y + b.height, duration)
        if (move.kind === "jump") {
            reveal.stop()
            list.contentY = move.target
        } else if (move.kind === "animate") {
            reveal.target = list
            reveal.to = move.target
            reveal.duration = move.duration
            reveal.restart()
        }
    }
    NumberAnimation { id: reveal; property: "contentY"; easing.type: Easing.InOutQuad }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: !root.sheet ? null
                       : root.sheet.mode === "page" ? pageSheet
                       : root.sheet.mode === "horizontal" ? lineSheet : verticalSheet
    }
    Component { id: verticalSheet; VerticalSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
    Component { id: pageSheet; PageSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
    Component { id: lineSheet; LineSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
}
