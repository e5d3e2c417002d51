import QtQuick

// The frame of the primary chosen element, on the stage, with its resize handles: 22-pixel areas centred on
// the frame's corners and edge midpoints (two for a line, none for a locked element). Clicks inside the frame
// reach the elements beneath; a handle's drag goes to the page model with Shift read at each move.
Item {
    id: box
    objectName: "selectionBox"
    property var model
    // {shown, x, y, w, h, handles: [{key, x, y, cursor}]} on the stage.
    property var frame: ({})
    // The stage, in whose pixels the pointer is given.
    property Item stageItem

    visible: !!frame.shown

    Rectangle {
        objectName: "selectionFrame"
        x: box.frame.x || 0
        y: box.frame.y || 0
        width: box.frame.w || 0
        height: box.frame.h || 0
        color: "transparent"
        border.width: 1.5
        border.color: "#7DA3FF"
    }

    // By count, so a handle that holds the pointer stays the same item while the frame follows the drag.
    Repeater {
        model: box.frame.shown ? box.frame.handles.length : 0
        delegate: MouseArea {
            required property int index
            readonly property var modelData: box.frame.handles[index] || ({})
            objectName: "handle:" + modelData.key
            x: modelData.x - 11
            y: modelData.y - 11
            width: 22
            height: 22
            cursorShape: modelData.cursor
            preventStealing: true

            function onStage(mouse) { return mapToItem(box.stageItem, mouse.x, mouse.y) }
            onPressed: (mouse) => {
                const p = onStage(mouse)
                box.model.resizePress(modelData.key, p.x, p.y)
            }
            onPositionChanged: (mouse) => {
                const p = onStage(mouse)
                box.model.resizeDrag(p.x, p.y, (mouse.modifiers & Qt.ShiftModifier) !== 0)
            }
            onReleased: box.model.resizeRelease()
            onCanceled: box.model.resizeRelease()

            Rectangle {
                anchors.centerIn: parent
                width: 12
                height: 12
                radius: 3
                color: "white"
                border.width: 2
                border.color: "#2B5BCF"
            }
        }
    }
}
