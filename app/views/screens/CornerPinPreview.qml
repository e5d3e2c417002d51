import QtQuick
import LaSorel

// The preview's picture on black, bent by the output's corner pin and clipped to the box, with the four yellow
// handles while the corners are edited. The picture is laid out at the output's own size and scaled down, as the
// return preview is, so a line breaks where it breaks on the output. A drag moves its point by the same fraction of the box; the handles
// follow the stored cornerPreview.
Item {
    id: cornerPreview
    property var model
    // Eight numbers: top left, top right, bottom right, bottom left.
    property var corners: []
    property bool editing: false
    // The output's size in pixels; the box's own size while it is unknown.
    property real outputWidth: 0
    property real outputHeight: 0
    readonly property real layoutWidth: outputWidth > 0 && outputHeight > 0 ? outputWidth : width
    readonly property real layoutHeight: outputWidth > 0 && outputHeight > 0 ? outputHeight : height
    // What the view that is not shown draws meanwhile: nothing.
    readonly property var emptyView: ({ main: "audienceLayers", projection: ({}), stage: ({}), screen: ({}) })

    Item {
        anchors.fill: parent
        clip: true
        // One view for the sample and one for the real frame, each fed only its own, so that neither frame ever
        // leaves a layer behind under the other when projection starts or stops showing content.
        Repeater {
            model: [true, false]
            Item {
                id: pinned
                required property bool modelData
                readonly property bool shown: !!cornerPreview.model && cornerPreview.model.sampleMode === modelData
                visible: shown
                width: cornerPreview.width
                height: cornerPreview.height
                transform: Matrix4x4 {
                    matrix: OutputGeometry.isIdentityPin(cornerPreview.corners) ? Qt.matrix4x4()
                                                                      : OutputGeometry.cornerPin(cornerPreview.corners, cornerPreview.width, cornerPreview.height)
                }
                PayloadView {
                    objectName: pinned.shown ? "previewOutput" : ""
                    width: cornerPreview.layoutWidth
                    height: cornerPreview.layoutHeight
                    scale: cornerPreview.layoutWidth > 0 ? cornerPreview.width / cornerPreview.layoutWidth : 1
                    transformOrigin: Item.TopLeft
                    payloadView: pinned.shown ? cornerPreview.model.preview : cornerPreview.emptyView
                    playVideo: false
                    animate: false
                }
            }
        }
    }

    Repeater {
        model: cornerPreview.editing && cornerPreview.corners.length === 8 ? 4 : 0
        Rectangle {
            required property int index
            objectName: "cornerHandle" + index
            width: 14
            height: 14
            radius: 7
            color: "#FFE2B657"
            border.width: 2
            border.color: "black"
            x: cornerPreview.corners[2 * index] * cornerPreview.width - width / 2
            y: cornerPreview.corners[2 * index + 1] * cornerPreview.height - height / 2
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeAllCursor
                property point last
                onPressed: (mouse) => last = mapToItem(cornerPreview, mouse.x, mouse.y)
                onPositionChanged: (mouse) => {
                    const now = mapToItem(cornerPreview, mouse.x, mouse.y)
                    const dx = now.x - last.x
                    const dy = now.y - last.y
                    last = now
                    if (dx !== 0 || dy !== 0)
                        cornerPreview.model.dragCorner(index, dx, dy, cornerPreview.width, cornerPreview.height)
                }
            }
        }
    }
}
