import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The selected song: the search field, the title with the previous and next slide actions, the preview beside
// the slide pictures, and the play-order bar.
Item {
    id: song
    objectName: "songView"
    property var page
    property var app
    property var searchBar

    function tr(text, values) { return song.app.tr(text, song.app.textRevision, values || {}) }

    ColumnLayout {
        anchors { fill: parent; margins: 16 }
        spacing: 10

        SongSearchBar {
            Layout.fillWidth: true
            model: song.searchBar
            app: song.app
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
            SlidesColumn {
                id: slides
                Layout.preferredWidth: 240
                Layout.fillHeight: true
                page: song.page
                app: song.app
            }
        }

        SequenceBar {
            Layout.fillWidth: true
            page: song.page
            app: song.app
        }
    }

    // A shown slide is brought into sight in the preview and among the pictures once its frame is prepared.
    Connections {
        target: song.page
        function onSlideShown(slide, pos) {
            const window = song.Window.window
            if (!window)
                return
            const once = () => {
                window.afterAnimating.disconnect(once)
                Qt.callLater(() => {
                    preview.reveal(pos)
                    slides.reveal(slide)
                })
            }
            window.afterAnimating.connect(once)
            window.update()
        }
    }
}
