import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The preset gallery of "Nouveau modèle": the presets' folders with their counts on the left, a search and the
// grid of still miniatures on the right (made by the grid as they show). A tap on a preset makes a new template
// of it; the cross closes without one.
SorelDialog {
    id: gallery
    objectName: "presetGallery"
    property var app
    property var model: null
    property var folder: null
    property string query: ""
    readonly property var cells: gallery.model && gallery.visible ? gallery.model.galleryCells(gallery.folder, gallery.query) : []
    function t(text) { return gallery.app.tr(text, gallery.app.textRevision) }
    function pick(title) {
        gallery.heading = title
        gallery.folder = null
        gallery.query = ""
        search.text = ""
        open()
        search.forceActiveFocus()
    }
    property string heading
    width: 1200
    height: 760
    padding: 0

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ListView {
            id: folders
            Layout.preferredWidth: 250
            Layout.fillHeight: true
            clip: true
            model: gallery.model && gallery.visible ? gallery.model.galleryFolders() : []
            header: Text {
                padding: 16
                text: gallery.heading
                font.pixelSize: 17
                font.bold: true
                color: Theme.text
            }
            delegate: ItemDelegate {
                required property var modelData
                objectName: "galleryFolder:" + (modelData.value === null ? "*" : modelData.value)
                width: folders.width
                highlighted: modelData.value === gallery.folder
                onClicked: gallery.folder = modelData.value
                contentItem: RowLayout {
                    spacing: 8
                    GlyphIcon { glyph: modelData.value === null ? Glyphs.tray : Glyphs.folder; size: 18 }
                    Text { Layout.fillWidth: true; text: modelData.label; elide: Text.ElideRight; color: Theme.text; font.pixelSize: 13 }
                    Text { text: modelData.count; font.pixelSize: 12; color: Theme.muted }
                }
            }
        }
        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.border }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                RoundSearchField {
                    id: search
                    objectName: "gallerySearch"
                    Layout.fillWidth: true
                    implicitHeight: 36
                    placeholderText: gallery.t("Rechercher")
                    onTextChanged: gallery.query = text.trim()
                }
                ToolIconButton {
                    objectName: "galleryClose"
                    glyph: Glyphs.clear
                    tooltip: gallery.t("Fermer")
                    onClicked: gallery.close()
                }
            }
            GridView {
                id: grid
                objectName: "galleryGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                readonly property int columns: Math.max(1, Math.ceil((width + 12) / (300 + 12)))
                cellWidth: width / columns
                cellHeight: (cellWidth - 12) * 53 / 80 + 12
                model: gallery.cells
                delegate: Item {
                    required property var modelData
                    width: grid.cellWidth
                    height: grid.cellHeight
                    AbstractButton {
                        objectName: "preset:" + modelData.name
                        anchors { fill: parent; rightMargin: 12; bottomMargin: 12 }
                        // The cells go with the dialog: the preset is taken before it closes.
                        onClicked: {
                            const owner = gallery
                            const index = modelData.index
                            if (owner.model)
                                owner.model.pickPreset(index)
                            owner.close()
                        }
                        contentItem: Column {
                            spacing: 4
                            Rectangle {
                                id: box
                                width: parent.width
                                height: width * 9 / 16
                                radius: 8
                                clip: true
                                color: modelData.background ? "black" : "#3A3F4A"
                                layer.enabled: true
                                Item {
                                    width: 640
                                    height: 360
                                    scale: box.width / 640
                                    transformOrigin: Item.TopLeft
                                    TemplateLayer {
                                        anchors.fill: parent
                                        scene: modelData.scene
                                        animate: false
                                        still: true
                                        enabled: false
                                    }
                                }
                            }
                            Text {
                                width: parent.width
                                text: modelData.name
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Theme.text
                            }
                        }
                    }
                }
            }
        }
    }
}
