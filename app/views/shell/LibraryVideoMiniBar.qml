import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The library video player, small, under the pages outside the media screen while a library video's name is
// published (it plays, or was paused playing). A tap on the title asks for the video panel.
Rectangle {
    id: bar
    objectName: "libraryVideoMiniBar"
    property var app
    readonly property var player: app ? app.libraryVideoBar : null
    readonly property bool shown: player !== null && app.libraryVideoName !== ""
    signal opened()
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    visible: shown
    implicitHeight: shown ? 48 : 0
    color: Theme.surface
    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
        spacing: 8
        GlyphIcon { glyph: Glyphs.filmStrip; size: 18; color: Theme.muted }
        Text {
            objectName: "miniVideoTitle"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            textFormat: Text.PlainText
            text: bar.app ? bar.app.libraryVideoName : ""
            elide: Text.ElideRight
            color: Theme.text
            TapHandler { onTapped: bar.opened() }
        }
        RoundButton {
            objectName: "miniVideoPlay"
            highlighted: true
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: bar.t(bar.player && bar.player.playing ? "Pause" : "Lire")
            contentItem: GlyphIcon {
                glyph: bar.player && bar.player.playing ? Glyphs.pause : Glyphs.play
                filled: true
                size: 20
                color: "white"
            }
            onClicked: bar.player.toggle()
        }
        MediaSeekBar {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            position: bar.player ? bar.player.position : 0
            duration: bar.player ? bar.player.duration : 0
            onSeek: (ms) => bar.player.seek(ms)
        }
        ToolIconButton {
            objectName: "miniVideoClose"
            glyph: Glyphs.stop
            tooltip: bar.t("Arrêter la vidéo")
            onClicked: bar.player.close()
        }
    }
}
