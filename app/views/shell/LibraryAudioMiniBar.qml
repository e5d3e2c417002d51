import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The library audio player, small, under the pages other than the audio panel: nothing while no file is open.
// A tap on the title asks for the audio panel.
Rectangle {
    id: bar
    objectName: "libraryAudioMiniBar"
    property var app
    readonly property var player: app ? app.libraryAudio : null
    readonly property bool shown: player !== null && player.loaded
    signal opened()
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    visible: shown
    implicitHeight: shown ? 48 : 0
    color: Theme.surface
    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
        spacing: 4
        GlyphIcon { glyph: Glyphs.musicNotes; size: 18; color: Theme.muted }
        Text {
            objectName: "miniAudioTitle"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            textFormat: Text.PlainText
            text: bar.player ? bar.player.miniTitle : ""
            elide: Text.ElideRight
            color: Theme.text
            TapHandler { onTapped: bar.opened() }
        }
        ToolIconButton {
            objectName: "miniPrevious"
            glyph: Glyphs.skipBack
            tooltip: bar.t("Précédent")
            onClicked: bar.player.previous()
        }
        RoundButton {
            objectName: "miniPlay"
            highlighted: true
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: bar.t(bar.player && bar.player.playing ? "Pause" : "Lire")
            contentItem: GlyphIcon {
                glyph: bar.player && bar.player.playing ? Glyphs.pause : Glyphs.play
                filled: true
                size: 16
                color: "white"
            }
            onClicked: bar.player.toggle()
        }
        ToolIconButton {
            objectName: "miniNext"
            glyph: Glyphs.skipForward
            tooltip: bar.t("Suivant")
            actionable: bar.player !== null && bar.player.hasNext
            onClicked: bar.player.next()
        }
        MediaSeekBar {
            objectName: "miniSeek"
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            position: bar.player ? bar.player.position : 0
            duration: bar.player ? bar.player.duration : 0
            onSeek: (ms) => bar.player.seek(ms)
        }
        ToolIconButton {
            objectName: "miniStop"
            glyph: Glyphs.stop
            tooltip: bar.t("Arrêter (le spectre quitte l'écran)")
            onClicked: bar.player.stop()
        }
    }
}
