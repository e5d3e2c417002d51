import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The editing canvas: the working template on its 16:9 stage, drawn as the outputs draw it (the projection
// background, each element's own view, glass over that background), the outlines of further chosen elements,
// the in-place text field and the selection frame. Every press, drag and double click goes to the page model in
// stage pixels; the canvas only shows what the model lays out.
Item {
    id: canvas
    objectName: "editorCanvas"
    property var model
    readonly property var stage: model.stage
    readonly property bool zoomed: stage.contentWidth > width || stage.contentHeight > height
    // The timeline holds a time: the animated layer stands in for the still elements and their background.
    readonly property bool animating: model.timeline && model.playhead !== null && model.playhead !== undefined

    onWidthChanged: model.setArea(width, height)
    onHeightChanged: model.setArea(width, height)
    Component.onCompleted: model.setArea(width, height)

    Rectangle {
        anchors.fill: parent
        color: Theme.panel
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        interactive: false
        contentWidth: Math.max(width, canvas.stage.contentWidth)
        contentHeight: Math.max(height, canvas.stage.contentHeight)
        ScrollBar.vertical: ScrollBar { policy: canvas.zoomed ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        ScrollBar.horizontal: ScrollBar { policy: canvas.zoomed ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        WheelHandler {
            enabled: canvas.zoomed
            onWheel: (event) => {
                scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height,
                                                         scroller.contentY - event.angleDelta.y / 2))
                scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width,
                                                         scroller.contentX - event.angleDelta.x / 2))
            }
        }

        Item {
            id: content
            objectName: "canvasContent"
            width: canvas.stage.contentWidth
            height: canvas.stage.contentHeight
            x: Math.max(0, (scroller.width - width) / 2)
            y: Math.max(0, (scroller.height - height) / 2)

            // The whole box catches the pointer; the model finds the front-most element under it.
            MouseArea {
                id: surface
                objectName: "canvasSurface"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: canvas.model.hoverMovable ? Qt.SizeAllCursor : Qt.ArrowCursor
                onPressed: (mouse) => canvas.model.press(mouse.x - canvas.stage.x, mouse.y - canvas.stage.y,
                                                        (mouse.modifiers & Qt.ShiftModifier) !== 0)
                onPositionChanged: (mouse) => {
                    if (pressed)
                        canvas.model.drag(mouse.x - canvas.stage.x, mouse.y - canvas.stage.y)
                    canvas.model.hover(mouse.x - canvas.stage.x, mouse.y - canvas.stage.y)
                }
                onReleased: canvas.model.release()
                onCanceled: canvas.model.cancel()
                onExited: canvas.model.leave()
                onDoubleClicked: (mouse) => canvas.model.doubleClick(mouse.x - canvas.stage.x,
                                                                     mouse.y - canvas.stage.y)
            }

            Item {
                id: stageItem
                objectName: "canvasStage"
                x: canvas.stage.x
                y: canvas.stage.y
                width: canvas.stage.width
                height: canvas.stage.height

                Checkerboard {
                    anchors.fill: parent
                    visible: canvas.model.transparent
                    paints: visible
                }

                // Glass elements refract the projection background, as on an output, also over the checkerboard.
                GlassBackdrop {
                    id: backdrop
                    anchors.fill: parent
                    clip: true
                    backdropId: canvas.model.settings ? Backgrounds.describe(canvas.model.settings).identity : null
                    aspect: 16 / 9
                    settings: canvas.model.settings || ({})
                    pictured: background

                    ProjectionBackground {
                        id: background
                        objectName: "canvasBackground"
                        anchors.fill: parent
                        visible: !canvas.model.transparent && !canvas.animating
                        settings: canvas.model.settings || ({})
                    }

                    GridPainter {
                        objectName: "canvasGrid"
                        anchors.fill: parent
                        visible: !!canvas.model.grid.on && drawn
                        unit: canvas.stage.scale
                        color: canvas.model.grid.color
                        spacing: canvas.model.grid.spacing
                        subdivisions: canvas.model.grid.subdivisions
                    }

                    Repeater {
                        model: canvas.model.elements
                        delegate: Item {
                            required property string elementId
                            required property var view
                            required property rect box
                            required property real viewTop
                            required property bool hidden
                            objectName: "element:" + elementId
                            visible: !canvas.animating
                            x: box.x
                            y: box.y
                            width: box.width
                            height: box.height
                            opacity: hidden ? 0.25 : 1

                            TemplateElementView {
                                y: parent.viewTop
                                width: (parent.view.w || 1) * canvas.stage.scale
                                height: (parent.view.h || 1) * canvas.stage.scale
                                view: parent.view
                                unit: canvas.stage.scale
                                still: true
                            }
                        }
                    }
                }

                // The template animated at the timeline's time, in place of the still elements while a time is set.
                Loader {
                    objectName: "canvasAnimated"
                    anchors.fill: parent
                    active: canvas.model.timeline
                    visible: canvas.animating
                    sourceComponent: GlassBackdrop {
                        clip: true
                        enabled: false
                        backdropId: backdrop.backdropId
                        aspect: 16 / 9
                        settings: backdrop.settings
                        pictured: liveBackground
                        ProjectionBackground {
                            id: liveBackground
                            anchors.fill: parent
                            visible: !canvas.model.transparent
                            settings: backdrop.settings
                        }
                        TemplateLayer {
                            anchors.fill: parent
                            scene: canvas.model.liveScene
                            animate: true
                            still: true
                            timeSource: canvas.model.playhead
                        }
                    }
                }

                Repeater {
                    model: canvas.model.outlines
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "outline"
                        x: modelData.x
                        y: modelData.y
                        width: modelData.w
                        height: modelData.h
                        color: "transparent"
                        border.width: 1.5
                        border.color: "#7DA3FF"
                    }
                }

                Loader {
                    id: inline
                    readonly property var field: canvas.model.inlineText
                    active: !!field.shown
                    x: active ? field.x : 0
                    y: active ? field.y : 0
                    width: active ? field.w : 0
                    height: active ? field.h : 0
                    sourceComponent: InlineText {
                        model: canvas.model
                        field: inline.field
                    }
                }

                // The lines that caught the dragged rectangle, above the elements and the in-place field.
                Repeater {
                    model: canvas.model.guides.x
                    delegate: Rectangle {
                        required property real modelData
                        objectName: "guideX"
                        x: modelData - 0.5
                        width: 1
                        height: stageItem.height
                        color: "#FF3EA5"
                    }
                }
                Repeater {
                    model: canvas.model.guides.y
                    delegate: Rectangle {
                        required property real modelData
                        objectName: "guideY"
                        y: modelData - 0.5
                        height: 1
                        width: stageItem.width
                        color: "#FF3EA5"
                    }
                }
            }

            // The rulers in the 22-pixel band above and left of the stage, with the pointer's marks.
            Item {
                objectName: "rulers"
                visible: canvas.model.rulers
                RulerPainter {
                    objectName: "rulerTop"
                    x: canvas.stage.x
                    y: canvas.stage.y - 22
                    width: canvas.stage.width
                    height: 22
                    unit: canvas.stage.scale
                    color: Theme.muted
                }
                RulerPainter {
                    objectName: "rulerLeft"
                    x: canvas.stage.x - 22
                    y: canvas.stage.y
                    width: 22
                    height: canvas.stage.height
                    vertical: true
                    unit: canvas.stage.scale
                    color: Theme.muted
                }
                Rectangle {
                    objectName: "rulerMarkTop"
                    visible: !!canvas.model.pointerMark
                    x: canvas.stage.x + (canvas.model.pointerMark ? canvas.model.pointerMark.x : 0)
                    y: canvas.stage.y - 22
                    width: 1
                    height: 22
                    color: "#FF3EA5"
                }
                Rectangle {
                    objectName: "rulerMarkLeft"
                    visible: !!canvas.model.pointerMark
                    x: canvas.stage.x - 22
                    y: canvas.stage.y + (canvas.model.pointerMark ? canvas.model.pointerMark.y : 0)
                    width: 22
                    height: 1
                    color: "#FF3EA5"
                }
            }

            SelectionBox {
                x: canvas.stage.x
                y: canvas.stage.y
                model: canvas.model
                frame: canvas.model.frame
                stageItem: stageItem
            }
        }
    }
}
