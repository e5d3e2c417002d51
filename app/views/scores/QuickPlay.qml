import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The title row's play control: a filled button (a spinner while the sound is prepared, then play or pause) and
// a stop button. It binds to the score player's playing, paused and preparing itself, so it follows the player
// without waiting for the ribbon.
Row {
    id: quick
    objectName: "quickPlay"
    // The `ScoreRibbon`.
    property var ribbon
    readonly property var player: ribbon ? ribbon.player : null
    readonly property bool playing: player ? player.playing : false
    readonly property bool paused: player ? player.paused : false
    readonly property bool preparing: player ? player.preparing : false

    spacing: 4
    PrimaryButton {
        id: play
        objectName: "quickPlayButton"
        enabled: !quick.preparing
        height: 30
        text: quick.ribbon ? quick.ribbon.playLabel(quick.playing, quick.paused) : ""
        background: Rectangle {
            radius: 6
            color: quick.playing && !quick.paused ? "#FF00897B" : Theme.accent
            opacity: play.enabled ? 1 : 0.6
        }
        contentItem: Row {
            spacing: 6
            BusyIndicator {
                objectName: "quickPlaySpinner"
                visible: quick.preparing
                running: visible
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            GlyphIcon {
                visible: !quick.preparing
                anchors.verticalCenter: parent.verticalCenter
                glyph: quick.playing && !quick.paused ? Glyphs.pause : Glyphs.play
                size: 16
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: play.text
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        onClicked: quick.ribbon.tap("play.play")
    }
    ToolIconButton {
        objectName: "quickStop"
        size: 30
        iconSize: 18
        glyph: Glyphs.stop
        actionable: quick.playing
        tooltip: quick.ribbon ? quick.ribbon.text("Arrêter (Échap)") : ""
        onClicked: quick.ribbon.tap("play.stop")
    }
}
