import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// Gives the tooltip that controls share (`ToolTip.text` on a control) the look and place of `PlainToolTip`, so one
// tooltip style shows everywhere: below its control, clear of it, inside the window. One per engine, in its main
// window (an item, which the attached tooltip needs to find its engine and window).
Item {
    id: shared
    visible: false
    property Component background: ToolTipBackground {}
    property Component content: ToolTipText {}
    Component.onCompleted: {
        const tip = ToolTip.toolTip
        tip.objectName = "sharedToolTip"
        tip.margins = 6
        tip.topPadding = 6
        tip.bottomPadding = 6
        tip.leftPadding = 10
        tip.rightPadding = 10
        // Made as children of this item, which keeps them, and taken out of its scene so that the tooltip, which
        // only places parts that have no visual parent, takes them.
        const ground = background.createObject(shared)
        const label = content.createObject(shared, { tip: tip })
        ground.parent = null
        label.parent = null
        tip.background = ground
        tip.contentItem = label
        tip.x = Qt.binding(() => tip.parent ? (tip.parent.width - tip.width) / 2 : 0)
        tip.y = Qt.binding(() => tip.parent ? tip.parent.height + 6 : 0)
    }
}
