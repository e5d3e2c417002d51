import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The left column of the scores page: the sort, "Effacer les filtres" while a value is ticked, and one section
// per facet (languages, keys, times, themes, hymn types). Every choice goes to the page model.
ScrollView {
    id: panel
    objectName: "scoreFilterPanel"
    property var app
    property var page
    function t(text) { return panel.app.tr(text, panel.app.textRevision) }

    contentWidth: availableWidth
    clip: true
    ColumnLayout {
        width: panel.availableWidth - 36
        x: 20
        spacing: 0
        Item { implicitHeight: 16 }
        RowLayout {
            Layout.fillWidth: true
            SectionTitle { text: panel.t("Trier par") }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "clearScoreFilters"
                visible: panel.page && panel.page.hasSelection
                Layout.maximumWidth: 150
                flat: true
                topPadding: 2; bottomPadding: 2
                contentItem: Text {
                    text: panel.t("Effacer les filtres")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.accent
                }
                onClicked: panel.page.clearFacets()
            }
        }
        PlainComboBox {
            objectName: "scoreSort"
            Layout.fillWidth: true
            Layout.topMargin: 6
            implicitHeight: 36
            model: panel.page ? panel.page.sorts : []
            currentIndex: panel.page ? panel.page.sortIndex : 0
            onActivated: (index) => panel.page.setSort(index)
        }
        // One section a kind, kept while the page lives so that its field keeps the focus as the values change.
        Repeater {
            model: panel.page && panel.page.loaded ? 5 : 0
            delegate: FacetSection {
                required property int index
                Layout.fillWidth: true
                Layout.topMargin: 22
                app: panel.app
                page: panel.page
                section: panel.page.facetRevision, panel.page.facetSection(index)
            }
        }
        Item { implicitHeight: 24 }
    }
}
