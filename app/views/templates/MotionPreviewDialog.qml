import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// Plays a template as an output would, without projecting it: its entry from the moment the dialog opens, its
// loops and keyframes, and its exit on request, over the projection background (or the checkerboard for a
// template without background), its glass refracting that background. "Rejouer l'entrée" starts a new layer from
// 0; "Jouer la sortie" makes the same layer leave, once until the entry is played again.
SorelDialog {
    id: dialog
    objectName: "motionPreview"
    property var app
    // {caption, background, scene, screen} (see motionPreviewMap): fixed while the dialog is open.
    property var preview: ({})
    property int replays: 0
    property bool leaving: false
    readonly property var settings: preview.screen ? preview.screen.settings : ({})
    modal: true
    padding: 0
    anchors.centerIn: Overlay.overlay
    width: 1000

    function play(what) {
        preview = what
        replays = 0
        leaving = false
        open()
    }
    onClosed: preview = ({})

    // A text button led by an 18-pixel icon.
    component IconTextButton: Button {
        id: iconButton
        property string glyph
        flat: true
        contentItem: Row {
            spacing: 6
            opacity: iconButton.enabled ? 1 : 0.4
            GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: iconButton.glyph; size: 18; color: Theme.accent }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: iconButton.text
                color: Theme.accent
                textFormat: Text.PlainText
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Item {
            id: stage
            objectName: "motionPreviewStage"
            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            clip: true
            Checkerboard {
                anchors.fill: parent
                visible: dialog.preview.background !== true
                paints: visible
            }
            GlassBackdrop {
                objectName: "motionPreviewGlass"
                anchors.fill: parent
                backdropId: dialog.preview.screen ? Backgrounds.describe(dialog.settings).identity : null
                aspect: 16 / 9
                settings: dialog.settings
                pictured: screenBackground

                ProjectionScreen {
                    id: screenBackground
                    objectName: "motionPreviewBackground"
                    anchors.fill: parent
                    visible: dialog.preview.background === true
                    inputs: visible && dialog.preview.screen ? dialog.preview.screen : ({})
                    animate: false
                    playVideo: false
                }
                Repeater {
                    // One layer per replay: a new one plays the entry from 0.
                    model: dialog.opened && dialog.preview.scene ? [dialog.replays] : []
                    TemplateLayer {
                        objectName: "motionPreviewLayer"
                        width: stage.width
                        height: stage.height
                        scene: dialog.preview.scene
                        animate: true
                        exiting: dialog.leaving
                        playVideo: true
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Text {
                objectName: "motionPreviewCaption"
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: Theme.muted
                textFormat: Text.PlainText
                text: dialog.preview.caption || ""
            }
            IconTextButton {
                objectName: "replayEntry"
                glyph: Glyphs.arrowClockwise
                text: dialog.app.tr("Rejouer l'entrée", dialog.app.textRevision)
                onClicked: { dialog.leaving = false; dialog.replays += 1 }
            }
            IconTextButton {
                objectName: "playExit"
                glyph: Glyphs.signOut
                enabled: !dialog.leaving
                text: dialog.app.tr("Jouer la sortie", dialog.app.textRevision)
                onClicked: dialog.leaving = true
            }
            Item { Layout.preferredWidth: 8 }
            PrimaryButton {
                objectName: "closePreview"
                text: dialog.app.tr("Fermer", dialog.app.textRevision)
                onClicked: dialog.close()
            }
        }
    }
}
