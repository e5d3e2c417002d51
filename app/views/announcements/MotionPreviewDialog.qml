import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// Plays an announcement as an output would, without projecting it: its entry from the moment the dialog opens,
// its loops and keyframes, and its exit on request. "Rejouer l'entrée" starts a new layer from 0; "Jouer la
// sortie" makes the same layer leave, once until the entry is played again.
SorelDialog {
    id: dialog
    objectName: "motionPreview"
    property var app
    // {caption, background, scene}: fixed while the dialog is open.
    property var preview: ({})
    property int replays: 0
    property bool leaving: false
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
            // A template without background is seen over the checkerboard; one with it over the black of a screen.
            Rectangle { anchors.fill: parent; color: "black"; visible: dialog.preview.background === true }
            Canvas {
                anchors.fill: parent
                visible: dialog.preview.background !== true
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = "#2A2A2A"
                    ctx.fillRect(0, 0, width, height)
                    const s = width / 24
                    ctx.fillStyle = "#1E1E1E"
                    for (let r = 0; r * s < height; ++r)
                        for (let c = r % 2; c * s < width; c += 2)
                            ctx.fillRect(c * s, r * s, s, s)
                }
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
