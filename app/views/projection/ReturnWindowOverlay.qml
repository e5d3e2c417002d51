import QtQuick
import LaSorel
import LaSorel.Ui

// Laid over the whole page panel: the return preview window while projection is live and its switch is on,
// with its resize handles. Outside the window the pointer reaches the page. After each change it tells its model
// where the window stands in the main window, after the next frame, so that a docked window's area is kept free
// by flowing reading text.
Item {
    id: overlay
    objectName: "returnWindowOverlay"
    property var app
    // Null outside projection mode.
    readonly property var model: app && app.projectionMode ? app.returnPreview() : null
    readonly property bool shown: !!model && model.shown
    // The width the page leaves free at its right for the window.
    readonly property real room: shown ? model.room : 0

    onWidthChanged: if (model) model.setArea(width, height)
    onHeightChanged: if (model) model.setArea(width, height)
    onModelChanged: if (model) { model.setArea(width, height); askReport() }
    onShownChanged: {
        returnWindow.follow()
        askReport()
    }

    function askReport() {
        afterFrame.enabled = true
        if (overlay.Window.window)
            overlay.Window.window.update()
    }
    function report() {
        if (!overlay.model)
            return
        if (overlay.shown && windowBox.visible && windowBox.width > 0)
            overlay.model.report(windowBox.mapToItem(null, 0, 0, windowBox.width, windowBox.height))
        else
            overlay.model.report(Qt.rect(0, 0, 0, 0))
    }
    Connections {
        target: overlay.model
        function onReportWanted() { overlay.askReport() }
    }
    Connections {
        id: afterFrame
        enabled: false
        target: overlay.Window.window
        function onFrameSwapped() {
            afterFrame.enabled = false
            overlay.report()
        }
    }

    Item {
        id: windowBox
        objectName: "returnWindow"
        visible: overlay.shown
        x: overlay.model ? overlay.model.box.x : 0
        y: overlay.model ? overlay.model.box.y : 0
        width: overlay.model ? overlay.model.box.width : 0
        height: overlay.model ? overlay.model.box.height : 0

        // Loaded from its file while shown: a window that never projects never compiles the preview's views.
        Loader {
            id: returnWindow
            anchors.fill: parent
            function follow() {
                if (!overlay.shown)
                    source = ""
                else if (!item)
                    setSource(Qt.resolvedUrl("ReturnWindow.qml"),
                              { model: Qt.binding(() => overlay.model), app: Qt.binding(() => overlay.app) })
            }
            Component.onCompleted: follow()
        }

        // Transparent drag areas on the free edges; the header keeps no side handle, so that it stays free for moving.
        Repeater {
            model: !overlay.model ? [] : overlay.model.pinned
                ? [{ edge: "left", l: 0, t: 18, b: 0, w: 10, shape: Qt.SizeHorCursor },
                   { edge: "top", l: 18, t: 0, r: 0, h: 10, shape: Qt.SizeVerCursor },
                   { edge: "topLeft", l: 0, t: 0, w: 18, h: 18, shape: Qt.SizeFDiagCursor }]
                : [{ edge: "left", l: 0, t: 44, b: 18, w: 10, shape: Qt.SizeHorCursor },
                   { edge: "right", r: 0, t: 44, b: 18, w: 10, shape: Qt.SizeHorCursor },
                   { edge: "bottom", l: 10, r: 18, b: 0, h: 10, shape: Qt.SizeVerCursor },
                   { edge: "bottomRight", r: 0, b: 0, w: 18, h: 18, shape: Qt.SizeFDiagCursor }]
            MouseArea {
                required property var modelData
                objectName: "resizeHandle:" + modelData.edge
                x: modelData.l !== undefined ? modelData.l : windowBox.width - modelData.r - width
                y: modelData.t !== undefined ? modelData.t : windowBox.height - modelData.b - height
                width: modelData.w !== undefined ? modelData.w : windowBox.width - modelData.l - modelData.r
                height: modelData.h !== undefined ? modelData.h : windowBox.height - modelData.t - modelData.b
                cursorShape: modelData.shape
                property point last
                onPressed: (mouse) => { last = mapToItem(null, mouse.x, mouse.y); overlay.model.begin() }
                onPositionChanged: (mouse) => {
                    const now = mapToItem(null, mouse.x, mouse.y)
                    overlay.model.resize(modelData.edge, now.x - last.x, now.y - last.y)
                    last = now
                }
                onReleased: overlay.model.end()
                onCanceled: overlay.model.end()
            }
        }
    }
}
