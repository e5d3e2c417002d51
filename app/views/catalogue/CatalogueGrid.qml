import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The catalogue's items of one kind: placeholder tiles until a list is known, the unreachable or empty state, else
// a thin progress bar while loading and the grid of tiles, which asks for the next page when fewer than one and
// a half heights remain below.
Item {
    id: catalogueGrid
    property var app
    property var catalogue
    objectName: "catalogueGrid"
    function t(text) { return app.tr(text, app.textRevision) }
    readonly property bool colours: catalogue && catalogue.kind === "color"
    readonly property real maxTile: colours ? 150 : 260
    readonly property real ratio: colours ? 1.2 : 4 / 3

    Component.onCompleted: Qt.callLater(() => { if (catalogueGrid.catalogue) catalogueGrid.catalogue.ensure() })
    onCatalogueChanged: Qt.callLater(() => { if (catalogueGrid.catalogue) catalogueGrid.catalogue.ensure() })

    function checkNextPage() {
        if (!catalogue || !visible || !catalogue.hasMore || catalogue.loading)
            return
        if (grid.contentHeight - (grid.contentY + grid.height) < 1.5 * grid.height)
            catalogue.more()
    }
    Connections {
        target: catalogueGrid.catalogue
        // A short list that does not fill the grid goes on with the next page once this one is in.
        function onListChanged() { Qt.callLater(catalogueGrid.checkNextPage) }
    }

    SkeletonGrid {
        objectName: "catalogueSkeleton"
        anchors.fill: parent
        visible: !!catalogueGrid.catalogue && !catalogueGrid.catalogue.hasList && catalogueGrid.catalogue.error === ""
        tiles: 12
        tileWidth: 200
        aspectRatio: catalogueGrid.ratio
    }
    SidebarEmpty {
        objectName: "catalogueUnreachable"
        anchors.fill: parent
        visible: !!catalogueGrid.catalogue && !catalogueGrid.catalogue.hasList && catalogueGrid.catalogue.error !== ""
        glyph: Glyphs.globe
        title: catalogueGrid.t("Le Catalogue est injoignable")
        message: catalogueGrid.catalogue ? catalogueGrid.catalogue.error : ""
        PrimaryButton {
            objectName: "catalogueRetry"
            text: catalogueGrid.t("Réessayer")
            onClicked: catalogueGrid.catalogue.refresh()
        }
    }
    SidebarEmpty {
        objectName: "catalogueEmpty"
        anchors.fill: parent
        visible: !!catalogueGrid.catalogue && catalogueGrid.catalogue.hasList && catalogueGrid.catalogue.count === 0
        glyph: Glyphs.tray
        title: catalogueGrid.t("Rien pour le moment")
        message: catalogueGrid.t("Les contenus publiés dans le Catalogue apparaîtront ici.")
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !!catalogueGrid.catalogue && catalogueGrid.catalogue.hasList && catalogueGrid.catalogue.count > 0
        // A 2-pixel line while the kind loads, a 2-pixel gap otherwise: the bar exists only while it runs, since an
        // indeterminate bar animates, and so redraws the window, for as long as it is visible, even transparent.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            Loader {
                anchors.fill: parent
                active: !!catalogueGrid.catalogue && catalogueGrid.catalogue.loading
                sourceComponent: ProgressBar {
                    objectName: "catalogueLoading"
                    indeterminate: true
                    background: Item { implicitHeight: 2 }
                }
            }
        }
        GridView {
            id: grid
            objectName: "catalogueTiles"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.topMargin: 8
            clip: true
            model: catalogueGrid.catalogue
            readonly property int columns: Math.max(1, Math.ceil((width + 16) / (catalogueGrid.maxTile + 16)))
            cellWidth: Math.floor((width + 16) / columns)
            cellHeight: (cellWidth - 16) / catalogueGrid.ratio + 44 + 16
            onContentYChanged: catalogueGrid.checkNextPage()
            onHeightChanged: catalogueGrid.checkNextPage()
            onContentHeightChanged: catalogueGrid.checkNextPage()
            ScrollBar.vertical: ScrollBar {}
            delegate: CatalogueTile {
                width: grid.cellWidth - 16
                height: grid.cellHeight - 16
                app: catalogueGrid.app
                catalogue: catalogueGrid.catalogue
                onFolderAsked: (tile) => folderDialog.show(tile)
            }
        }
    }

    SorelDialog {
        id: folderDialog
        objectName: "catalogueFolderDialog"
        property string itemId
        property string itemTitle
        property var names: []
        property bool downloadable: false
        function show(tile) {
            itemId = tile.itemId
            itemTitle = tile.title
            names = tile.modelNames
            downloadable = tile.status !== "downloaded"
            open()
        }
        title: folderDialog.itemTitle
        ColumnLayout {
            anchors.fill: parent
            spacing: 6
            GlyphIcon { glyph: Glyphs.folder; size: 28; color: Theme.accent }
            Repeater {
                model: folderDialog.names
                RowLayout {
                    required property var modelData
                    Layout.preferredWidth: 360
                    GlyphIcon { glyph: Glyphs.presentation; size: 14 }
                    Text {
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        color: Theme.text
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { objectName: "folderClose"; text: catalogueGrid.t("Fermer"); onClicked: folderDialog.close() }
                PrimaryButton {
                    objectName: "folderDownload"
                    visible: folderDialog.downloadable
                    text: catalogueGrid.t("Télécharger")
                    onClicked: {
                        folderDialog.close()
                        catalogueGrid.catalogue.download(folderDialog.itemId)
                    }
                }
            }
        }
    }
}
