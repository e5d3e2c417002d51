import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// One facet of the filter panel: its title, a field that narrows its values, the value rows (five unless "+ voir
// plus") and the toggle. Its filter text and expanded flag are kept by the page model under the facet's kind.
ColumnLayout {
    id: facet
    objectName: "facetSection:" + section.kind
    property var app
    property var page
    property var section
    function t(text) { return facet.app.tr(text, facet.app.textRevision) }
    spacing: 0

    SectionTitle {
        text: facet.section.title
        Layout.bottomMargin: 8
    }
    Text {
        objectName: "facetNone"
        visible: facet.section.none
        text: facet.t("Aucune partition renseignée.")
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.muted
    }
    TextField {
        objectName: "facetFilter"
        visible: !facet.section.none
        Layout.fillWidth: true
        implicitHeight: 32
        leftPadding: 30
        topPadding: 4
        bottomPadding: 4
        font.pixelSize: 13
        placeholderText: facet.section.hint
        text: facet.section.filterText
        onTextEdited: facet.page.setFacetFilter(facet.section.kind, text)
        background: Rectangle {
            radius: 8
            color: Theme.surface
            border.width: 1
            border.color: parent.activeFocus ? Theme.accent : Theme.border
        }
        GlyphIcon {
            anchors.left: parent.left
            anchors.leftMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            glyph: Glyphs.search
            size: 14
            color: Theme.muted
        }
    }
    Item { implicitHeight: 4; visible: !facet.section.none }
    // By position, so that new counts refill the rows in place.
    Repeater {
        model: facet.section.none ? 0 : facet.section.rows.length
        delegate: FacetRow {
            required property int index
            Layout.fillWidth: true
            value: facet.section.rows[index]
            onTapped: facet.page.toggleFacet(facet.section.kind, value.value)
        }
    }
    Text {
        objectName: "facetNoMatch"
        visible: facet.section.noMatch
        text: facet.t("Aucune correspondance.")
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.muted
    }
    Button {
        objectName: "facetToggle"
        visible: !facet.section.none && facet.section.toggle
        Layout.alignment: Qt.AlignLeft
        flat: true
        topPadding: 2; bottomPadding: 2; leftPadding: 4
        contentItem: Text {
            text: facet.section.toggleText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.accent
        }
        onClicked: facet.page.toggleFacetExpanded(facet.section.kind)
    }
}
