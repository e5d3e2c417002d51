import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The library audio player's full bar at the bottom of the audio panel: the title block, the transport with the
// seek row, and the settings. One row from 1100 wide, two below.
Rectangle {
    id: bar
    objectName: "audioPlayerBar"
    property var app
    property var player: app ? app.libraryAudio : null
    property bool queueShown: true
    signal queueToggled()
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    readonly property bool oneRow: width >= 1100
    color: Theme.surface
    implicitHeight: layout.implicitHeight + 16
    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    GridLayout {
        id: layout
        objectName: "playerBarLayout"
        anchors { fill: parent; leftMargin: 12; rightMargin: 12; topMargin: 8; bottomMargin: 8 }
        columns: bar.oneRow ? 3 : 2
        rowSpacing: 4
        columnSpacing: 8

        ColumnLayout {
            id: titleBlock
            objectName: "playerTitleBlock"
            Layout.preferredWidth: bar.oneRow ? 220 : -1
            Layout.fillWidth: !bar.oneRow
            Layout.row: 0
            Layout.column: 0
            spacing: 0
            Text {
                objectName: "playerTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: bar.player ? bar.player.title : ""
                font.bold: true
                elide: Text.ElideRight
                color: Theme.text
            }
            Text {
                objectName: "playerStatus"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: bar.player ? bar.player.status : ""
                font.pixelSize: 12
                elide: Text.ElideRight
                color: bar.player && bar.player.errorShown ? "#E5484D" : Theme.muted
            }
        }

        RowLayout {
            id: transport
            objectName: "playerTransport"
            Layout.fillWidth: true
            Layout.row: bar.oneRow ? 0 : 1
            Layout.column: bar.oneRow ? 1 : 0
            Layout.columnSpan: bar.oneRow ? 1 : 2
            spacing: 2
            ToolIconButton {
                objectName: "shuffleButton"
                glyph: Glyphs.shuffle
                selected: bar.player && bar.player.shuffle
                tooltip: bar.t(selected ? "Aléatoire : oui" : "Aléatoire : non")
                onClicked: bar.player.setShuffle(!bar.player.shuffle)
            }
            ToolIconButton {
                objectName: "previousButton"
                glyph: Glyphs.skipBack
                tooltip: bar.t("Précédent (P)")
                onClicked: bar.player.previous()
            }
            RoundButton {
                objectName: "playButton"
                highlighted: true
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: bar.t(bar.player && bar.player.playing ? "Pause (Espace)" : "Lire (Espace)")
                contentItem: GlyphIcon {
                    glyph: bar.player && bar.player.playing ? Glyphs.pause : Glyphs.play
                    filled: true
                    size: 20
                    color: "white"
                }
                onClicked: bar.player.toggle()
            }
            ToolIconButton {
                objectName: "nextButton"
                glyph: Glyphs.skipForward
                tooltip: bar.t("Suivant (N)")
                actionable: bar.player !== null && bar.player.hasNext
                onClicked: bar.player.next()
            }
            ToolIconButton {
                objectName: "stopButton"
                glyph: Glyphs.stop
                tooltip: bar.t("Arrêter (le spectre quitte l'écran)")
                onClicked: bar.player.stop()
            }
            RepeatButton {
                mode: bar.player ? bar.player.repeat : 0
                label: bar.player ? bar.player.repeatLabel : ""
                onModeAsked: bar.player.cycleRepeat()
            }
            MediaSeekBar {
                Layout.fillWidth: true
                position: bar.player ? bar.player.position : 0
                duration: bar.player ? bar.player.duration : 0
                onSeek: (ms) => bar.player.seek(ms)
            }
        }

        RowLayout {
            id: settings
            objectName: "playerSettings"
            Layout.row: 0
            Layout.column: bar.oneRow ? 2 : 1
            spacing: 2
            RateMenu {
                rate: bar.player ? bar.player.rate : 1
                tooltip: bar.t("Vitesse de lecture")
                onRateAsked: (rate) => bar.player.setRate(rate)
            }
            VolumeControl {
                volume: bar.player ? bar.player.volume : 100
                muted: bar.player ? bar.player.muted : false
                sliderWidth: bar.width >= 560 ? 110 : 60
                muteText: bar.t("Couper le son (M)")
                unmuteText: bar.t("Remettre le son (M)")
                onVolumeAsked: (volume) => bar.player.setVolume(volume)
                onMuteAsked: bar.player.toggleMute()
            }
            ToolIconButton {
                objectName: "preListenButton"
                glyph: Glyphs.headphones
                selected: bar.player && bar.player.preListen
                tooltip: bar.t(selected ? "Pré-écoute : le son va à l'inspecteur (casque), pas dans la salle"
                                        : "Pré-écoute dans l'inspecteur (casque) au lieu de la sortie principale")
                onClicked: bar.player.setPreListen(!bar.player.preListen)
            }
            ToolIconButton {
                objectName: "queueButton"
                glyph: Glyphs.playlist
                selected: bar.queueShown
                tooltip: bar.t(bar.queueShown ? "Masquer la file d'attente" : "Afficher la file d'attente")
                onClicked: bar.queueToggled()
            }
        }
    }
}
