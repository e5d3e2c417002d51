import QtQuick
import LaSorel.Ui

// A section of the main window: the sidebar on the left, which opens, closes and is resized by dragging its
// edge, and the content beside it. The open flag and the width controller are shared by every section;
// the width is saved once, at the end of each drag.
Item {
    id: layout
    objectName: "sectionLayout"
    property bool open: true
    // The sidebar width controller: `value`, `resize(width)`, `save()`, `shownWidth(stored, available)`.
    property var widthController
    property alias sidebar: sidebarHolder.data
    default property alias content: contentHolder.data
    property bool dragging: false
    // The first width the section is given is taken at once, not animated to.
    property bool sized: false
    onWidthChanged: if (!sized && width > 0) Qt.callLater(() => layout.sized = true)
    Component.onCompleted: if (width > 0) Qt.callLater(() => layout.sized = true)

    readonly property real shownWidth: widthController ? widthController.shownWidth(widthController.value, width) : 300

    Item {
        id: pane
        objectName: "sidebarPane"
        width: layout.open ? layout.shownWidth : 0
        height: parent.height
        clip: true
        visible: width > 0
        Behavior on width {
            enabled: layout.sized && !layout.dragging && Theme.animationsEnabled
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
        Rectangle {
            width: layout.shownWidth
            height: parent.height
            color: Theme.surface
            Item {
                id: sidebarHolder
                objectName: "sidebarHolder"
                anchors.fill: parent
                anchors.rightMargin: 1
                // A closed sidebar gives its controls no keyboard focus.
                enabled: layout.open
            }
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.border
            }
        }
    }

    Item {
        id: contentHolder
        objectName: "sectionContent"
        x: pane.width
        width: layout.width - pane.width
        height: parent.height
    }

    Item {
        id: handle
        objectName: "sidebarHandle"
        x: pane.width - 3
        z: 1
        width: 6
        height: parent.height
        visible: layout.open
        property real lastX: 0
        Rectangle {
            anchors.fill: parent
            color: Theme.accent
            opacity: layout.dragging ? 0.4 : 0
        }
        HoverHandler { cursorShape: Qt.SizeHorCursor }
        DragHandler {
            id: drag
            target: null
            yAxis.enabled: false
            cursorShape: Qt.SizeHorCursor
            onActiveChanged: {
                if (active) {
                    handle.lastX = 0
                    layout.dragging = true
                } else {
                    layout.dragging = false
                    layout.widthController.save()
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                const moved = translation.x - handle.lastX
                handle.lastX = translation.x
                layout.widthController.resize(layout.shownWidth + moved)
            }
        }
    }
}
