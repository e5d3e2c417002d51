import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The two sides of a page's content: the profile's own ("Mes images"...) and the catalogue's, shared by every
// page that shows the same kind. Two segments, each with its icon; the chosen one is filled, without a check mark.
SegmentedControl {
    id: sourceSwitch
    property var app
    property var catalogue
    property string localLabel
    readonly property bool catalogueShown: !!catalogue && catalogue.catalogueShown
    readonly property string kind: catalogue ? catalogue.kind : ""
    objectName: "contentSourceSwitch"
    segmentHeight: 26
    function t(text) { return app.tr(text, app.textRevision) }

    readonly property string localGlyph: kind === "image" ? Glyphs.image
                                       : kind === "video" ? Glyphs.filmStrip
                                       : kind === "audio" ? Glyphs.speakerHigh
                                       : kind === "score" ? Glyphs.musicNotes
                                       : kind === "announcement" ? Glyphs.megaphone
                                       : kind === "template" ? Glyphs.presentation
                                       : Glyphs.folder

    SegmentButton {
        objectName: "localSide"
        checked: !sourceSwitch.catalogueShown
        glyph: sourceSwitch.localGlyph
        text: sourceSwitch.t(sourceSwitch.localLabel)
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(false)
    }
    SegmentButton {
        objectName: "catalogueSide"
        checked: sourceSwitch.catalogueShown
        glyph: Glyphs.globe
        text: sourceSwitch.t("Catalogue")
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(true)
    }
}
