import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The media page's sidebar: the five sections with their counts, "Importer…" with its progress line while an
// import runs, and at the bottom the projection background with the way back to the plain colour.
Item {
    id: side
    property var app
    property var model
    signal importAsked()
    function t(text) { return side.app.tr(text, side.app.textRevision) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SidebarTitle { Layout.fillWidth: true; text: side.t("Médiathèque") }
        GroupLabel { Layout.fillWidth: true; text: side.t("Catégories") }
        Repeater {
            // Section, title, subtitle, glyph and count of each row.
            model: [
                { section: "backgrounds", kind: "", title: "Fonds d'écran", subtitle: "Modèles, couleurs, assombrir", glyph: Glyphs.palette },
                { section: "images", kind: "image", title: "Images", subtitle: "", glyph: Glyphs.image },
                { section: "videos", kind: "video", title: "Vidéos", subtitle: "", glyph: Glyphs.filmStrip },
                { section: "audios", kind: "audio", title: "Audios", subtitle: "Lecteur, listes de lecture", glyph: Glyphs.musicNotes },
                { section: "browser", kind: "", title: "Navigateur", subtitle: "Pages web à projeter", glyph: Glyphs.globe },
            ]
            SidebarRow {
                required property var modelData
                readonly property bool chosen: side.model.section === modelData.section
                readonly property var count: modelData.section === "images" ? side.model.imageCount
                                           : modelData.section === "videos" ? side.model.videoCount
                                           : modelData.section === "audios" ? side.model.audioCount : null
                objectName: "mediaRow:" + modelData.section
                Layout.fillWidth: true
                title: side.t(modelData.title)
                subtitle: modelData.subtitle === "" ? "" : side.t(modelData.subtitle)
                selected: chosen
                leading: Component { GlyphIcon { glyph: modelData.glyph; size: 18; filled: chosen; color: chosen ? Theme.accent : Theme.muted } }
                trailing: count !== null ? countText
                        : modelData.section === "browser" && side.model.webProjected ? projectedMark : null
                Component {
                    id: projectedMark
                    GlyphIcon {
                        objectName: "browserProjectedMark"
                        glyph: Glyphs.monitor
                        filled: true
                        size: 14
                        color: Theme.accent
                    }
                }
                Component {
                    id: countText
                    Text {
                        objectName: "count"
                        text: String(count)
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.muted
                    }
                }
                onTapped: modelData.section === "browser" ? side.model.showBrowser() : side.model.showKind(modelData.kind)
                HoverHandler {
                    enabled: modelData.section === "browser"
                    onHoveredChanged: if (hovered) side.model.prewarmBrowser()
                }
            }
        }
        Item { Layout.preferredHeight: 12 }
        Button {
            objectName: "sidebarImport"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: side.t("Importer…")
            enabled: !side.model.busy
            onClicked: side.importAsked()
        }
        ProgressBar {
            objectName: "importProgress"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            visible: side.model.busy
            indeterminate: true
        }
        Item { Layout.fillHeight: true }
        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 12
            implicitHeight: box.implicitHeight + 24
            radius: 10
            color: Theme.surface
            border.color: Theme.border
            ColumnLayout {
                id: box
                anchors { fill: parent; margins: 12 }
                spacing: 4
                Text {
                    text: side.t("Fond de projection")
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.muted
                }
                Text {
                    objectName: "backgroundName"
                    Layout.fillWidth: true
                    text: side.model.backgroundName
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: 700
                    color: Theme.text
                }
                Button {
                    objectName: "colorBackground"
                    flat: true
                    text: side.t("Revenir à la couleur unie")
                    enabled: !side.model.colorBackground
                    onClicked: side.model.useColorBackground()
                }
            }
        }
    }
}
