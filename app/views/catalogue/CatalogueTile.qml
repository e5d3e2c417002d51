import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One catalogue item: its preview (or swatch, or the icon of its kind) with the badges of its status, the hover
// veil of a downloadable item, the ring of a running download, and its title and caption; a tap downloads it or,
// for a package of several templates, opens its folder.
Rectangle {
    id: tile
    required property string itemId
    required property string title
    required property string caption
    required property string tooltip
    required property string status
    required property real progress
    required property bool downloadable
    required property bool folder
    required property bool video
    required property var modelNames
    required property var swatch
    required property string preview
    required property string itemKind
    property var app
    property var catalogue
    signal folderAsked(var tile)
    objectName: "catalogueTile:" + itemId
    function t(text) { return app.tr(text, app.textRevision) }

    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    Component.onCompleted: if (catalogue) catalogue.requestPreview(itemId)

    readonly property string kindGlyph: itemKind === "image" ? Glyphs.image
                                      : itemKind === "video" ? Glyphs.filmStrip
                                      : itemKind === "audio" ? Glyphs.speakerHigh
                                      : itemKind === "score" ? Glyphs.musicNotes
                                      : itemKind === "color" ? Glyphs.palette
                                      : folder ? Glyphs.folder : Glyphs.presentation

    // Tiles are made and dropped as the grid scrolls: each layer that only some tiles show is made only where it
    // is shown, and nothing clips (the cropped preview and the elided texts stay inside by themselves), so the
    // tiles of a frame draw in few batches.
    Rectangle {
        id: picture
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 1 }
        height: parent.height - texts.height - 12
        color: "black"
        radius: 13
        Loader {
            anchors.fill: parent
            active: tile.itemKind === "color"
            sourceComponent: BackgroundSwatch { swatch: tile.swatch }
        }
        Image {
            objectName: "tilePreview"
            anchors.fill: parent
            visible: tile.itemKind !== "color" && tile.preview !== ""
            source: visible ? tile.preview : ""
            // Decoded at the size it is shown, so each frame draws it texel for texel, unfiltered: a filtered
            // picture scaled down at every tile cost a third of a frame under software rendering.
            sourceSize: Qt.size(width, height)
            smooth: false
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        GlyphIcon {
            anchors.centerIn: parent
            visible: tile.itemKind !== "color" && tile.preview === ""
            glyph: tile.kindGlyph
            size: 36
            color: Theme.muted
        }
        Loader {
            active: tile.folder
            anchors { left: parent.left; top: parent.top; margins: 8 }
            sourceComponent: CatalogueBadge { glyph: Glyphs.folder }
        }
        Loader {
            active: tile.video
            anchors { left: parent.left; bottom: parent.bottom; margins: 8 }
            sourceComponent: CatalogueBadge { glyph: Glyphs.filmStrip }
        }
        Loader {
            anchors.fill: parent
            active: hover.hovered && tile.downloadable
            sourceComponent: Rectangle {
                objectName: "tileVeil"
                color: "#66000000"
                GlyphIcon {
                    anchors.centerIn: parent
                    glyph: tile.status === "outdated" ? Glyphs.arrowClockwise : Glyphs.tray
                    size: 56
                    color: "white"
                }
            }
        }
        Loader {
            objectName: "tileDownloading"
            anchors.fill: parent
            active: tile.status === "downloading"
            sourceComponent: Rectangle {
                color: "#88000000"
                DownloadRing {
                    anchors.centerIn: parent
                    fraction: tile.progress
                }
            }
        }
        Loader {
            anchors { right: parent.right; top: parent.top; margins: 8 }
            active: tile.status === "downloaded"
            sourceComponent: GlyphIcon {
                objectName: "tileTick"
                glyph: "\ue182"
                size: 22
                filled: true
                color: Theme.accent
                HoverHandler { id: tickHover }
                Loader {
                    active: tickHover.hovered
                    sourceComponent: PlainToolTip { visible: true; text: tile.t("Déjà téléchargé") }
                }
            }
        }
        Loader {
            anchors { right: parent.right; top: parent.top; margins: 8 }
            active: tile.status === "outdated" && !hover.hovered
            sourceComponent: GlyphIcon {
                objectName: "tileOutdated"
                glyph: Glyphs.arrowClockwise
                size: 22
                color: "white"
                HoverHandler { id: outdatedHover }
                Loader {
                    active: outdatedHover.hovered
                    sourceComponent: PlainToolTip { visible: true; text: tile.t("Nouvelle version disponible") }
                }
            }
        }
    }
    Column {
        id: texts
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
        spacing: 2
        Text {
            width: parent.width
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.text
        }
        Text {
            width: parent.width
            visible: tile.caption !== ""
            text: tile.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 11
            color: Theme.muted
        }
    }
    HoverHandler { id: hover }
    Loader {
        active: hover.hovered
        sourceComponent: PlainToolTip {
            visible: true
            delay: 600
            text: tile.tooltip
        }
    }
    TapHandler {
        onTapped: {
            if (tile.itemKind === "color" || tile.status === "downloading")
                return
            if (tile.folder)
                tile.folderAsked(tile)
            else if (tile.status !== "downloaded")
                tile.catalogue.download(tile.itemId)
        }
    }
}
