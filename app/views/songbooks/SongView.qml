import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The selected song: the search field with the mode switch and the delete button, then either the preview (the
// title with the previous and next slide actions, the preview beside the slide pictures, the play-order bar) or
// the edit view.
Item {
    id: song
    objectName: "songView"
    property var page
    property var app
    property var searchBar
    readonly property var editor: page.editor
    readonly property bool narrow: width < 720

    function tr(text, values) { return song.app.tr(text, song.app.textRevision, values || {}) }

    ColumnLayout {
        anchors { fill: parent; margins: 16 }
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SongSearchBar {
                Layout.fillWidth: true
                model: song.searchBar
                app: song.app
            }
            Row {
                spacing: 0
                Button {
                    objectName: "modeEdit"
                    text: song.narrow ? "✎" : "✎ " + song.tr("Modifier")
                    checkable: true
                    checked: song.editor && !song.editor.preview
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered
                    ToolTip.text: song.tr("Modifier")
                    onClicked: if (song.editor) song.editor.preview = false
                }
                Button {
                    objectName: "modePreview"
                    text: song.narrow ? "▷" : "▷ " + song.tr("Aperçu")
                    checkable: true
                    checked: !song.editor || song.editor.preview
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered
                    ToolTip.text: song.tr("Aperçu")
                    onClicked: if (song.editor) song.editor.preview = true
                }
            }
            ToolIconButton {
                objectName: "deleteSong"
                glyph: Glyphs.clear
                tooltip: song.tr("Supprimer le cantique")
                onClicked: deleteDialog.open()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "songHeading"
                Layout.fillWidth: true
                text: song.page.songLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: 600
                color: Theme.text
            }
            ToolIconButton {
                objectName: "previousSlide"
                glyph: Glyphs.arrowRight
                rotation: 180
                tooltip: song.tr("Diapositive précédente")
                onClicked: song.page.step(-1)
            }
            ToolIconButton {
                objectName: "nextSlide"
                glyph: Glyphs.arrowRight
                tooltip: song.tr("Diapositive suivante")
                onClicked: song.page.step(1)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Loader {
                anchors.fill: parent
                sourceComponent: song.editor && !song.editor.preview ? editContent : previewContent
            }
            // Built with the song view, it takes the projection steps: Down, Space and Up step the song's slides
            // while projection is live.
            ReadingToolbar {
                objectName: "songReadingToolbar"
                anchors { right: parent.right; top: parent.top; topMargin: 8 }
                height: Math.min(implicitHeight, parent.height - 16)
                previousAction: () => song.page.step(-1)
                nextAction: () => song.page.step(1)
                previousTooltip: "Diapositive précédente"
                nextTooltip: "Diapositive suivante"
                projectionMode: song.page.projectionMode
                live: song.page.live
                frozen: song.page.frozen
                textHidden: song.page.textHidden
                onToggleProjection: song.page.toggleProjection()
                onToggleFreeze: song.page.toggleFreeze()
                onToggleTextHidden: song.page.toggleTextHidden()
            }
        }
    }

    Component {
        id: previewContent
        ColumnLayout {
            id: previewColumn
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12
                SongPreview {
                    id: preview
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    page: song.page
                    app: song.app
                }
                // The slide pictures belong to projection; reading mode shows the text alone.
                SlidesColumn {
                    id: slides
                    visible: song.page.projectionMode
                    Layout.preferredWidth: 240
                    Layout.fillHeight: true
                    page: song.page
                    app: song.app
                }
                // Room for the reading toolbar.
                Item { Layout.preferredWidth: 64 }
            }
            SequenceBar {
                Layout.fillWidth: true
                page: song.page
                app: song.app
            }

            // A shown slide is brought into sight in the preview and among the pictures once its frame is
            // prepared.
            Connections {
                target: song.page
                function onSlideShown(slide, pos) {
                    const window = previewColumn.Window.window
                    if (!window)
                        return
                    const once = () => {
                        window.afterAnimating.disconnect(once)
                        Qt.callLater(() => {
                            preview.reveal(pos)
                            if (slides.visible)
                                slides.reveal(slide)
                        })
                    }
                    window.afterAnimating.connect(once)
                    window.update()
                }
            }
        }
    }
    Component {
        id: editContent
        // In projection mode a wide panel shows the slide pictures beside the text, then room for the toolbar.
        RowLayout {
            id: editRow
            readonly property bool thumbnails: width >= 980 && song.page.projectionMode
            spacing: 0
            SongEditView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.rightMargin: editRow.thumbnails ? 0 : 64
                page: song.page
                app: song.app
                editor: song.editor
            }
            SlidesColumn {
                visible: editRow.thumbnails
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                page: song.page
                app: song.app
            }
            Item {
                visible: editRow.thumbnails
                Layout.preferredWidth: 76
            }
        }
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteSongDialog"
        app: song.app
        title: song.tr("Supprimer ce cantique ?")
        text: song.tr("« {titre} » sera retiré du recueil sur ce poste.", { titre: song.page.songTitle })
        confirmText: song.tr("Supprimer")
        onConfirmed: if (song.editor) song.editor.removeSong()
    }

    // Leaving the page closes the editor, which hands over what it still holds; coming back makes a new one.
    Component.onCompleted: song.page.openEditor()
    Component.onDestruction: song.page.closeEditor()
}
