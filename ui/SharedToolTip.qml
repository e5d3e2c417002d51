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
        tip.background = background.createObject(shared)
        tip.contentItem = content.createObject(shared, { tip: tip })
        tip.x = Qt.binding(() => tip.parent ? (tip.parent.width - tip.width) / 2 : 0)
        tip.y = Qt.binding(() => tip.parent ? tip.parent.height + 6 : 0)
    }
}
