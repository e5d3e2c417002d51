import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The media page's video panel: header with the count and "Importer", the help line, then the player (the
// video surface over the library video player and its control bar) beside the list of videos from 900 wide,
// above it below. Its keys drive the player.
FocusScope {
    id: panel
    objectName: "videoPanel"
    property var app
    property var model: app ? app.openPage("videoPanel") : null
    property string formats
    signal importAsked()
    function t(text) { return panel.app.tr(text, panel.app.textRevision) }
    focus: true
    Component.onCompleted: forceActiveFocus()
    Component.onDestruction: if (panel.app) panel.app.closePage(panel.model)

    // Full screen first, then the page only if the panel is still shown; otherwise the window leaves full screen
    // again, since no page would be there to leave it.
    function openFullScreen() {
        if (!panel.model || !panel.model.loaded)
            return
        panel.app.setFullScreen(true)
        if (panel.visible)
            fullScreen.open()
        else
            panel.app.setFullScreen(false)
    }
    function closeFullScreen() {
        if (!fullScreen.opened)
            return
        fullScreen.close()
        panel.app.setFullScreen(false)
        panel.forceActiveFocus()
    }
    // The panel's surface takes the player back a moment after the full-screen surface let it go.
    property bool surfaceOwned: true
    Timer { id: takeBack; interval: 100; onTriggered: panel.surfaceOwned = true }

    FullScreenVideo {
        id: fullScreen
        app: panel.app
        model: panel.model
        onAboutToShow: { takeBack.stop(); panel.surfaceOwned = false }
        onClosed: takeBack.restart()
        onCloseAsked: panel.closeFullScreen()
    }

    Keys.onPressed: (event) => {
        const m = panel.model
        if (!m || event.modifiers !== Qt.NoModifier)
            return
        switch (event.key) {
        case Qt.Key_F: if (!m.loaded) return; panel.openFullScreen(); break
        case Qt.Key_Space: m.toggle(); break
        case Qt.Key_Left: m.skip(-5000); break
        case Qt.Key_Right: m.skip(5000); break
        case Qt.Key_Up: m.setVolume(m.volume + 5); break
        case Qt.Key_Down: m.setVolume(m.volume - 5); break
        case Qt.Key_M: m.toggleMute(); break
        case Qt.Key_N: m.next(); break
        case Qt.Key_P: m.previous(); break
        default: return
        }
        event.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 8
            Text { textFormat: Text.PlainText; text: panel.t("Vidéos"); font.pixelSize: 24; font.weight: Font.DemiBold; color: Theme.text }
            Text {
                objectName: "videoCount"
                textFormat: Text.PlainText
                text: panel.model ? String(panel.model.videoCount) : ""
                font.pixelSize: 16
                color: Theme.muted
            }
            Item { Layout.fillWidth: true }
            Button { flat: true; text: panel.t("Importer"); onClicked: panel.importAsked() }
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.muted
            text: panel.t("Un clic ouvre la vidéo dans le lecteur ; « Projeter » en fait le fond de l'écran de projection. Espace : lecture/pause, ←/→ : ±5 s, ↑/↓ : volume, F : plein écran.")
        }
        EmptyState {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.model !== null && panel.model.videoCount === 0
            glyph: Glyphs.filmStrip
            title: panel.t("Aucune vidéo")
            message: panel.app ? panel.app.tr("Formats : {formats}.", panel.app.textRevision, { formats: panel.formats }) : ""
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: panel.model !== null && panel.model.videoCount > 0
            readonly property bool wide: width >= 900
            readonly property real listWidth: width >= 1300 ? 380 : 320

            MediaCard {
                id: playerFrame
                objectName: "videoPlayer"
                x: 0
                y: 0
                width: body.wide ? body.width - body.listWidth - 16 : body.width
                // The controls' margins above and below them count too.
                height: Math.min(body.wide ? body.height : body.height * 0.6, surfaceBox.height + controls.height + 16)
                Rectangle {
                    id: surfaceBox
                    width: parent.width
                    height: Math.min(width * 9 / 16, (body.wide ? body.height : body.height * 0.6) - controls.height - 16)
                    color: "black"
                    VideoSurface {
                        objectName: "videoSurface"
                        anchors.fill: parent
                        visible: panel.model !== null && panel.model.loaded && panel.model.output !== null
                        output: panel.model && panel.surfaceOwned ? panel.model.output : null
                        fillMode: VideoSurface.Contain
                        lowFilterQuality: true
                        backgroundColor: "black"
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: !(panel.model && panel.model.loaded)
                        textFormat: Text.PlainText
                        text: panel.t("Choisissez une vidéo dans la liste")
                        color: "#AAAAAA"
                    }
                    TapHandler { onTapped: panel.model.toggle() }
                }
                ColumnLayout {
                    id: controls
                    objectName: "videoControls"
                    anchors { left: parent.left; right: parent.right; top: surfaceBox.bottom; margins: 8 }
                    readonly property var shown: panel.model ? panel.model.controlsAt(width, false) : ({})
                    readonly property bool loaded: panel.model !== null && panel.model.loaded
                    MediaSeekBar {
                        Layout.fillWidth: true
                        position: panel.model ? panel.model.position : 0
                        duration: panel.model ? panel.model.duration : 0
                        onSeek: (ms) => panel.model.seek(ms)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        ToolIconButton {
                            objectName: "videoPrevious"
                            visible: controls.shown.previousNext === true
                            glyph: Glyphs.skipBack; tooltip: panel.t("Précédente (P)")
                            actionable: controls.loaded; onClicked: panel.model.previous()
                        }
                        ToolIconButton {
                            objectName: "videoPlay"
                            glyph: panel.model && panel.model.playing ? Glyphs.pause : Glyphs.play
                            tooltip: panel.t(panel.model && panel.model.playing ? "Pause (Espace)" : "Lire (Espace)")
                            actionable: controls.loaded; onClicked: panel.model.toggle()
                        }
                        ToolIconButton {
                            visible: controls.shown.previousNext === true
                            glyph: Glyphs.skipForward; tooltip: panel.t("Suivante (N)")
                            actionable: controls.loaded; onClicked: panel.model.next()
                        }
                        ToolIconButton {
                            objectName: "videoStop"
                            glyph: Glyphs.stop; tooltip: panel.t("Arrêter (retour au début)")
                            actionable: controls.loaded; onClicked: panel.model.stop()
                        }
                        RepeatButton {
                            objectName: "videoRepeat"
                            visible: controls.shown.repeat === true
                            mode: panel.model ? panel.model.repeat : 0
                            label: panel.model ? panel.model.repeatLabel : ""
                            onModeAsked: panel.model.cycleRepeat()
                        }
                        // The title takes what the controls leave, whatever its length, so no control moves
                        // when a clip is chosen or its title changes.
                        Text {
                            objectName: "videoTitle"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.minimumWidth: 0
                            textFormat: Text.PlainText
                            text: panel.model ? panel.model.title : ""
                            elide: Text.ElideRight
                            color: panel.model && panel.model.errorShown ? "#E5484D" : Theme.text
                        }
                        RateMenu {
                            visible: controls.shown.rate === true
                            rate: panel.model ? panel.model.rate : 1
                            tooltip: panel.t("Vitesse de lecture")
                            onRateAsked: (rate) => panel.model.setRate(rate)
                        }
                        VolumeControl {
                            objectName: "videoVolume"
                            visible: controls.shown.volume === true
                            volume: panel.model ? panel.model.volume : 100
                            muted: panel.model ? panel.model.muted : false
                            muteText: panel.t("Couper le son (M)")
                            unmuteText: panel.t("Remettre le son (M)")
                            onVolumeAsked: (volume) => panel.model.setVolume(volume)
                            onMuteAsked: panel.model.toggleMute()
                        }
                        ToolIconButton {
                            objectName: "videoMuteAlone"
                            visible: controls.shown.muteAlone === true
                            glyph: panel.model && panel.model.muted ? Glyphs.speakerSlash : Glyphs.speakerHigh
                            tooltip: panel.t(panel.model && panel.model.muted ? "Remettre le son (M)" : "Couper le son (M)")
                            onClicked: panel.model.toggleMute()
                        }
                        ToolIconButton {
                            objectName: "videoFullScreen"
                            visible: controls.shown.fullScreen === true
                            glyph: Glyphs.monitorPlay
                            tooltip: panel.t("Plein écran (F)")
                            actionable: controls.loaded
                            onClicked: panel.openFullScreen()
                        }
                        // Narrow, the projection is an icon; wider, the labelled button.
                        ToolIconButton {
                            objectName: "videoProjectIcon"
                            visible: controls.shown.projection === true && controls.shown.projectionButton !== true
                            glyph: Glyphs.presentation
                            selected: panel.model !== null && panel.model.projected
                            tooltip: panel.t(panel.model && panel.model.projected ? "Projetée (cliquer pour retirer)" : "Projeter")
                            actionable: (panel.model && panel.model.projected) || controls.loaded
                            onClicked: panel.model.toggleProjection()
                        }
                        TextMetrics { id: fmProjeter; font: projectButton.font; text: panel.t("Projeter") }
                        TextMetrics { id: fmProjetee; font: projectButton.font; text: panel.t("Projetée") }
                        Button {
                            id: projectButton
                            objectName: "videoProject"
                            visible: controls.shown.projectionButton === true
                            // As wide for either label, so the controls before it stay in place.
                            Layout.preferredWidth: Math.max(implicitWidth, implicitWidth - implicitContentWidth
                                                                + Math.max(fmProjeter.advanceWidth, fmProjetee.advanceWidth) + 2)
                            flat: panel.model !== null && panel.model.projected
                            highlighted: !(panel.model && panel.model.projected)
                            enabled: (panel.model && panel.model.projected) || controls.loaded
                            text: panel.t(panel.model && panel.model.projected ? "Projetée" : "Projeter")
                            icon.source: ""
                            Accessible.name: panel.t(panel.model && panel.model.projected ? "Projetée (cliquer pour retirer)" : "Projeter")
                            onClicked: panel.model.toggleProjection()
                        }
                    }
                }
            }
            MediaCard {
                objectName: "videoList"
                x: body.wide ? body.width - body.listWidth : 0
                y: body.wide ? 0 : playerFrame.height + 12
                width: body.wide ? body.listWidth : body.width
                height: body.wide ? body.height : body.height - playerFrame.height - 12
                ListView {
                    anchors { fill: parent; margins: 6 }
                    clip: true
                    model: panel.model ? panel.model.videos : []
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "video_" + index
                        width: ListView.view.width
                        height: 72
                        radius: 8
                        color: modelData.current ? Theme.accentSoft : "transparent"
                        RowLayout {
                            anchors { fill: parent; margins: 8 }
                            Rectangle {
                                Layout.preferredWidth: 96
                                Layout.preferredHeight: 54
                                color: "black"
                                Image {
                                    objectName: "thumbnail"
                                    anchors.fill: parent
                                    source: modelData.thumbnail
                                    sourceSize.width: 192
                                    fillMode: Image.PreserveAspectFit
                                    asynchronous: true
                                }
                                Rectangle { anchors.fill: parent; visible: modelData.current; color: "#66000000" }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Text {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: modelData.name
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    font.bold: modelData.current
                                    color: Theme.text
                                }
                                Text {
                                    visible: modelData.projected
                                    textFormat: Text.PlainText
                                    text: panel.t("Fond de projection")
                                    font.pixelSize: 11
                                    font.bold: true
                                    color: Theme.accent
                                }
                            }
                        }
                        TapHandler { onTapped: panel.model.tapRow(index) }
                    }
                }
            }
        }
    }
}
