import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The two sides of a page's content: the profile's own ("Mes images"...) and the catalogue's, shared by every
// page that shows the same kind. Two compact segments, each with its icon; the chosen one is filled, without a
// check mark.
RowLayout {
    id: sourceSwitch
    property var app
    property var catalogue
    property string localLabel
    readonly property bool catalogueShown: !!catalogue && catalogue.catalogueShown
    readonly property string kind: catalogue ? catalogue.kind : ""
    objectName: "contentSourceSwitch"
    spacing: 0
    function t(text) { return app.tr(text, app.textRevision) }

    readonly property string localGlyph: kind === "image" ? Glyphs.image
                                       : kind === "video" ? Glyphs.filmStrip
                                       : kind === "audio" ? Glyphs.speakerHigh
                                       : kind === "score" ? Glyphs.musicNotes
                                       : kind === "announcement" ? Glyphs.megaphone
                                       : kind === "template" ? Glyphs.presentation
                                       : Glyphs.folder

    component Side: Button {
        id: side
        property string glyph
        // Not checkable: `checked` stays bound to the shared choice, which another page may change.
        checkable: false
        topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
        topPadding: 5; bottomPadding: 5; leftPadding: 10; rightPadding: 10
        contentItem: Row {
            spacing: 6
            GlyphIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: side.glyph
                size: 14
                color: side.checked ? Theme.accent : Theme.muted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: side.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: side.checked ? 600 : 400
                color: side.checked ? Theme.accent : Theme.text
            }
        }
        background: Rectangle {
            implicitHeight: 28
            color: side.checked ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                : side.hovered ? Theme.surface : "transparent"
            border.width: 1
            border.color: side.checked ? Theme.accent : Theme.border
            radius: 8
        }
    }

    Side {
        objectName: "localSide"
        checked: !sourceSwitch.catalogueShown
        glyph: sourceSwitch.localGlyph
        text: sourceSwitch.t(sourceSwitch.localLabel)
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(false)
    }
    Side {
        objectName: "catalogueSide"
        checked: sourceSwitch.catalogueShown
        glyph: Glyphs.globe
        text: sourceSwitch.t("Catalogue")
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(true)
    }
}
