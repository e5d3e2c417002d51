import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The animation timeline under the canvas: play or pause, back to editing, the time readout and the hint; the
// element names beside their tracks (entry bar with its edge, loop band, keyframe diamonds) under a time ruler,
// and the playhead line over them. The frame ticker runs only while playback runs and goes with the timeline.
Rectangle {
    id: root
    objectName: "animationTimeline"
    property var app
    property var editorModel: null
    property var model: null
    readonly property alias ticker: ticker
    function t(text) { return root.app.tr(text, root.app.textRevision) }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    color: Theme.surface
    onEditorModelChanged: if (editorModel && !model) model = app.openPage("animationTimeline", [editorModel])
    Component.onDestruction: if (model) app.closePage(model)

    FrameAnimation {
        id: ticker
        running: !!root.model && root.model.playing
        onTriggered: root.model.tick(elapsedTime * 1000)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !!root.model
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 0
            Item { implicitWidth: 6 }
            ToolIconButton {
                objectName: "timelinePlay"
                size: 30
                iconSize: 18
                glyph: root.model && root.model.playing ? Glyphs.pause : Glyphs.play
                tooltip: root.model && root.model.playing ? root.t("Pause") : root.t("Lire")
                onClicked: root.model.play()
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
            ToolIconButton {
                objectName: "timelineBack"
                size: 30
                iconSize: 18
                glyph: Glyphs.arrowLeft
                tooltip: root.t("Revenir à l'édition (objets à leur place)")
                onClicked: root.model.back()
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
            Text {
                objectName: "timelineReadout"
                Layout.preferredWidth: 70
                horizontalAlignment: Text.AlignHCenter
                text: root.model ? root.model.readout : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                text: root.t("Glissez une barre : retard de l'entrée · son bord droit : durée · losanges : images clés")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Theme.muted
            }
            Item { implicitWidth: 10 }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            onWidthChanged: if (root.model) root.model.setBodyWidth(width)
            Component.onCompleted: if (root.model) root.model.setBodyWidth(width)

            ListView {
                id: names
                objectName: "timelineNames"
                x: 0
                y: 22
                width: 170
                height: parent.height - 22
                clip: true
                interactive: false
                // No current row is shown: a highlight following it would animate its size for seconds.
                highlightFollowsCurrentItem: false
                // The names follow the tracks' scroll position.
                contentY: tracks.contentY
                model: root.model ? root.model.rows : null
                delegate: Rectangle {
                    required property string elementId
                    required property string label
                    required property bool hidden
                    required property bool selected
                    width: names.width
                    height: 26
                    color: selected ? root.tint(Theme.accent, 0.18) : "transparent"
                    Text {
                        anchors { left: parent.left; right: parent.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        text: parent.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: parent.hidden ? Theme.muted : Theme.text
                    }
                    MouseArea { anchors.fill: parent; onClicked: root.model.select(parent.elementId) }
                }
            }
            Rectangle { x: 170; width: 1; height: parent.height; color: Theme.border }

            Item {
                id: trackArea
                x: 182
                width: Math.max(100, parent.width - 182)
                height: parent.height
                RulerPainter {
                    id: ruler
                    objectName: "timelineRuler"
                    width: parent.width
                    height: 22
                    totalMs: root.model ? root.model.totalMs : 0
                    unit: root.model ? root.model.pxPerMs : 1
                    color: Theme.muted
                    MouseArea {
                        anchors.fill: parent
                        onPressed: (mouse) => root.model.seek(mouse.x)
                        onPositionChanged: (mouse) => root.model.seek(mouse.x)
                    }
                }
                ListView {
                    id: tracks
                    objectName: "timelineTracks"
                    y: 22
                    width: parent.width
                    height: parent.height - 22
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    highlightFollowsCurrentItem: false
                    model: root.model ? root.model.rows : null
                    delegate: Item {
                        id: track
                        required property int index
                        required property bool selected
                        required property bool barShown
                        required property real barX
                        required property real barWidth
                        required property string barLabel
                        required property bool bandShown
                        required property real bandX
                        required property var keys
                        width: tracks.width
                        height: 26
                        Rectangle {
                            y: 1
                            width: parent.width
                            height: parent.height - 2
                            color: track.selected ? root.tint(Theme.accent, 0.08) : "transparent"
                        }
                        Rectangle {
                            visible: track.bandShown
                            x: track.bandX
                            y: 10
                            width: Math.max(0, track.width - track.bandX)
                            height: 6
                            radius: 3
                            color: root.tint(Theme.muted, 0.25)
                        }
                        Rectangle {
                            objectName: "entryBar"
                            visible: track.barShown
                            x: track.barX
                            y: 4
                            width: track.barWidth
                            height: 18
                            radius: 5
                            border.width: track.selected ? 1.2 : 0
                            border.color: "white"
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.accent }
                                GradientStop { position: 1; color: root.tint(Theme.accent, 0.6) }
                            }
                            Text {
                                x: 6
                                width: Math.max(0, parent.width - 16)
                                anchors.verticalCenter: parent.verticalCenter
                                clip: true
                                text: track.barLabel
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                            }
                        }
                        Repeater {
                            model: track.keys
                            delegate: Item {
                                objectName: "keyDiamond"
                                required property var modelData
                                x: modelData.x - 7
                                y: 6
                                width: 14
                                height: 14
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    rotation: 45
                                    color: "#FFC93C"
                                    border.width: 1
                                    border.color: Qt.rgba(0, 0, 0, 0.54)
                                }
                            }
                        }
                        // One pointer area for the whole track: the model tells what lies under the pointer, so a
                        // drag keeps its hold while the rows and diamonds are redrawn under it.
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            preventStealing: true
                            cursorShape: root.model ? root.model.cursorAt(track.index, mouseX, mouseY) : Qt.ArrowCursor
                            onPressed: (mouse) => root.model.press(track.index, mouse.x, mouse.y)
                            onPositionChanged: (mouse) => { if (pressed) root.model.drag(mouse.x) }
                            onReleased: root.model.release()
                            onCanceled: root.model.release()
                        }
                    }
                }
                Rectangle {
                    objectName: "playheadLine"
                    visible: !!root.model && root.model.playheadX !== null && root.model.playheadX !== undefined
                    x: visible ? root.model.playheadX - 1 : 0
                    width: 2
                    height: parent.height
                    color: "#FF3EA5"
                }
            }
        }
    }
}
