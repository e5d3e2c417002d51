import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The library video over the whole window: the surface on black (a click plays or pauses, a double click closes),
// the controls along the bottom over a dark gradient, hidden with the pointer 2.5 s after its last movement and
// shown again by the next one. Escape and F close it; so does the video being closed.
Popup {
    id: page
    objectName: "fullScreenVideo"
    property var app
    property var model: null
    property bool controlsShown: true
    signal closeAsked()
    function t(text) { return page.app.tr(text, page.app.textRevision) }
    function showControls() {
        hideTimer.stop()
        page.controlsShown = true
        hideTimer.start()
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: "black" }
    onOpened: { showControls(); content.forceActiveFocus() }
    onClosed: hideTimer.stop()

    Timer {
        id: hideTimer
        objectName: "fullScreenHideTimer"
        interval: 2500
        onTriggered: if (page.opened) page.controlsShown = false
    }
    Connections {
        target: page.model
        function onChanged() { if (page.opened && page.model && !page.model.loaded) page.closeAsked() }
    }

    contentItem: FocusScope {
        id: content
        focus: true
        Keys.onPressed: (event) => {
            const m = page.model
            if (!m)
                return
            switch (event.key) {
            case Qt.Key_Escape: case Qt.Key_F: page.closeAsked(); break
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
        // Made while the page is open and dropped with it, so that its render context goes before the panel's
        // surface takes the player again.
        Loader {
            anchors.fill: parent
            active: page.opened
            sourceComponent: VideoSurface {
                objectName: "fullScreenSurface"
                output: page.model ? page.model.output : null
                fillMode: VideoSurface.Contain
                lowFilterQuality: true
                backgroundColor: "black"
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: page.controlsShown ? Qt.ArrowCursor : Qt.BlankCursor
            onPositionChanged: page.showControls()
            onClicked: page.model.toggle()
            onDoubleClicked: page.closeAsked()
        }
        Rectangle {
            objectName: "fullScreenControls"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: bar.implicitHeight + 48
            opacity: page.controlsShown ? 1 : 0
            enabled: page.controlsShown
            Behavior on opacity { NumberAnimation { duration: 150 } }
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "#CC000000" }
            }
            Row {
                id: bar
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
                spacing: 8
                ToolIconButton {
                    glyph: page.model && page.model.playing ? Glyphs.pause : Glyphs.play
                    tooltip: page.t(page.model && page.model.playing ? "Pause (Espace)" : "Lire (Espace)")
                    onClicked: page.model.toggle()
                }
                MediaSeekBar {
                    width: parent.width - 200
                    textColor: "white"
                    position: page.model ? page.model.position : 0
                    duration: page.model ? page.model.duration : 0
                    onSeek: (ms) => page.model.seek(ms)
                }
                ToolIconButton {
                    objectName: "leaveFullScreen"
                    glyph: Glyphs.stop
                    tooltip: page.t("Quitter le plein écran (Échap)")
                    onClicked: page.closeAsked()
                }
            }
        }
    }
}
