import QtQuick
import LaSorel.Ui

// Brings the row or card of a projected slide into sight: after the next frame (a page turned by the projection
// has its rows by then), the flickable glides over 250 ms until the item stands at 30 % of the visible height.
// An item that is not built at that moment is not scrolled to.
NumberAnimation {
    id: reveal
    // The Flickable to scroll.
    required property Flickable flickable
    // function(slide): the row or card of that slide inside the scroller's content, or null.
    required property var itemOf
    property: "contentY"
    target: flickable
    duration: Theme.animationsEnabled ? 250 : 0
    easing.type: Easing.OutCubic

    function show(slide) {
        const window = flickable.Window.window
        if (!window)
            return
        const once = () => {
            window.afterAnimating.disconnect(once)
            Qt.callLater(() => glideTo(slide))
        }
        window.afterAnimating.connect(once)
        window.update()
    }
    function glideTo(slide) {
        const item = itemOf(slide)
        if (!item)
            return
        const y = item.mapToItem(flickable.contentItem, 0, 0).y
        const goal = Math.max(0, Math.min(y - flickable.height * 0.3, flickable.contentHeight - flickable.height))
        stop()
        from = flickable.contentY
        to = goal
        start()
    }
}
