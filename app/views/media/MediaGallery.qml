import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The images of the library: the header with the count and "Importer", the help line, and either the empty
// state with the formats or the grid of tiles, at most 260 wide and 16 apart, in the library's order.
Item {
    id: gallery
    objectName: "mediaGallery"
    property var app
    property var model
    signal importAsked()
    signal removeAsked(string path)
    function t(text) { return gallery.app.tr(text, gallery.app.textRevision) }

    ColumnLayout {
        anchors { fill: parent; margins: 24 }
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: gallery.t("Images")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: 600
                color: Theme.text
            }
            Text {
                objectName: "imageCount"
                Layout.leftMargin: 8
                text: String(gallery.model.imageCount)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.muted
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "galleryImport"
                text: gallery.t("Importer")
                enabled: !gallery.model.busy
                onClicked: gallery.importAsked()
            }
        }
        Text {
            Layout.fillWidth: true
            text: gallery.t("Cliquez sur une image pour en faire le fond de l'écran de projection.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.muted
        }
        SidebarEmpty {
            objectName: "galleryEmpty"
            visible: gallery.model.imageCount === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            glyph: Glyphs.image
            title: gallery.t("Aucune image")
            message: gallery.model.imageFormats
            PrimaryButton {
                objectName: "emptyImport"
                text: gallery.t("Importer")
                onClicked: gallery.importAsked()
            }
        }
        GridView {
            id: grid
            objectName: "galleryGrid"
            visible: gallery.model.imageCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            clip: true
            // The grid reaches 16 past the page so that every column, the last one too, has its gap.
            Layout.rightMargin: -16
            readonly property int columns: Math.max(1, Math.ceil(width / (260 + 16)))
            readonly property real tileWidth: cellWidth - 16
            cellWidth: Math.floor(width / columns)
            cellHeight: tileWidth * 3 / 4 + 16
            cacheBuffer: cellHeight * 2
            // Rows scrolled out give their tiles to the rows scrolled in, instead of new ones being built.
            reuseItems: true
            model: gallery.model.images
            delegate: GalleryTile {
                required property var modelData
                width: grid.tileWidth
                height: grid.tileWidth * 3 / 4
                app: gallery.app
                entry: modelData
                current: modelData.path === gallery.model.currentPath
                label: current ? gallery.app.tr("{nom}, fond actuel", gallery.app.textRevision, { nom: modelData.name })
                               : modelData.name
                onTapped: gallery.model.useAsBackground(modelData.path)
                onRemoveAsked: gallery.removeAsked(modelData.path)
            }
        }
    }
}
