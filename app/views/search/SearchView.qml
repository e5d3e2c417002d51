import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The search page ("/recherche"): header, the field with its clear and search buttons, the category chips, the
// word chips (suggestions, or the history before a search), a thin progress bar, then the hits, a notice or the
// error. The state is the profile's search controller's, so it survives leaving and coming back.
Item {
    id: searchPage
    objectName: "searchView"
    property var app
    property var model: null

    Component.onCompleted: {
        searchPage.model = searchPage.app.openPage("search")
        field.text = searchPage.model.query
        field.forceActiveFocus()
    }
    Component.onDestruction: searchPage.app.closePage(searchPage.model)

    Binding {
        target: searchPage.model
        property: "highlight"
        value: Theme.accentSoft
        when: searchPage.model !== null
    }

    function submit(text) {
        field.text = text
        searchPage.model.submit(text)
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: searchPage.app.tr("Recherche", searchPage.app.textRevision)
        subtitle: searchPage.model ? searchPage.model.subtitle : ""
        ToolIconButton {
            objectName: "searchSyntaxButton"
            glyph: Glyphs.quotes
            tooltip: searchPage.app.tr("Syntaxe", searchPage.app.textRevision)
            onClicked: syntax.open()
        }
    }

    Column {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: 16
        spacing: 10

        RoundSearchField {
            id: field
            objectName: "searchField"
            width: parent.width
            placeholderText: searchPage.app.tr("\"pain quotidien\", sem*, foi OU espérance, lampe ~5 huile, -moisson", searchPage.app.textRevision)
            suffix: Component {
                Row {
                    property Item field
                    spacing: 2
                    ClearFieldButton {
                        field: parent.field
                        anchors.verticalCenter: parent.verticalCenter
                        onCleared: searchPage.model.clear()
                    }
                    ToolIconButton {
                        objectName: "searchButton"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 32
                        glyph: Glyphs.search
                        tooltip: searchPage.app.tr("Rechercher", searchPage.app.textRevision)
                        onClicked: searchPage.submit(field.text)
                    }
                }
            }
            onChanged: (text) => searchPage.model.typed(text)
            onSubmitted: (text) => searchPage.submit(text)
        }

        Flow {
            width: parent.width
            spacing: 6
            SorelChip {
                objectName: "searchChipAll"
                text: searchPage.app.tr("Toutes les bibliothèques", searchPage.app.textRevision)
                checked: searchPage.model ? searchPage.model.allLibraries : true
                onClicked: searchPage.model.setCategory("")
            }
            Repeater {
                model: searchPage.model ? searchPage.model.categories : []
                delegate: SorelChip {
                    objectName: "searchChip:" + modelData.code
                    text: modelData.name
                    checked: modelData.selected
                    onClicked: searchPage.model.setCategory(modelData.code)
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: searchPage.model ? searchPage.model.suggestions : []
                delegate: SorelChip {
                    objectName: "searchSuggestion:" + modelData
                    text: modelData
                    onClicked: field.text = searchPage.model.chooseSuggestion(field.text, modelData)
                }
            }
            Repeater {
                model: searchPage.model ? searchPage.model.history : []
                delegate: SorelChip {
                    objectName: "searchHistory:" + modelData
                    text: modelData
                    onClicked: searchPage.submit(modelData)
                }
            }
            Button {
                objectName: "searchClearHistory"
                visible: searchPage.model !== null && searchPage.model.history.length > 0
                flat: true
                text: searchPage.app.tr("Effacer l'historique", searchPage.app.textRevision)
                onClicked: searchPage.model.clearHistory()
            }
        }

        ProgressBar {
            width: parent.width
            height: 3
            visible: searchPage.model !== null && searchPage.model.loading
            indeterminate: true
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: controls.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        EmptyState {
            objectName: "searchError"
            anchors.fill: parent
            visible: searchPage.model !== null && searchPage.model.error !== ""
            title: searchPage.app.tr("Erreur", searchPage.app.textRevision)
            message: searchPage.model ? searchPage.model.error : ""
        }
        EmptyState {
            objectName: "searchNothingFound"
            anchors.fill: parent
            visible: searchPage.model !== null && searchPage.model.error === "" && searchPage.model.searched
                     && searchPage.model.hitCount === 0
            title: searchPage.app.tr("Aucun résultat", searchPage.app.textRevision)
        }
        EmptyState {
            objectName: "searchIdle"
            anchors.fill: parent
            visible: searchPage.model !== null && !searchPage.model.searched
            glyph: Glyphs.search
            title: searchPage.app.tr("Recherchez dans tous les messages", searchPage.app.textRevision)
            message: searchPage.app.tr("Les accents sont ignorés : « priere » trouve « prière ».", searchPage.app.textRevision)
        }
        ListView {
            id: hitList
            objectName: "searchHits"
            anchors.fill: parent
            clip: true
            visible: searchPage.model !== null && searchPage.model.error === "" && searchPage.model.searched
            model: searchPage.model ? searchPage.model.hits : null
            // Rows scrolled out are given to the rows scrolled in, rather than built anew.
            reuseItems: true
            // The next page of hits is fetched when the list is scrolled to its end.
            onAtYEndChanged: if (atYEnd && count > 0 && searchPage.model) searchPage.model.loadMore()
            delegate: ItemDelegate {
                id: hitRow
                required property int index
                required property string title
                required property int paragraph
                required property string dateCode
                required property string path
                required property string snippet
                objectName: "searchHit:" + index
                width: hitList.width
                onClicked: searchPage.model.openHit(index)
                contentItem: Item {
                    implicitHeight: Math.max(texts.implicitHeight, side.implicitHeight)
                    Column {
                        id: texts
                        anchors.left: parent.left
                        anchors.right: side.left
                        anchors.rightMargin: 12
                        spacing: 4
                        Text {
                            width: parent.width
                            text: hitRow.title + " · § " + hitRow.paragraph
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.accent
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            // Built by the page model: every piece of content escaped, only the matches marked.
                            // Given once the row has its width: a rich text is laid out anew at each width, and a
                            // row is made at width 0.
                            text: width > 0 ? hitRow.snippet : ""
                            textFormat: Text.RichText
                            wrapMode: Text.Wrap
                            color: Theme.muted
                            font.family: Theme.readingFamily
                            font.pixelSize: 18.5 * 0.85
                            lineHeight: 1.75
                        }
                    }
                    Column {
                        id: side
                        anchors.right: parent.right
                        spacing: 2
                        Text {
                            anchors.right: parent.right
                            text: hitRow.dateCode
                            textFormat: Text.PlainText
                            color: Theme.text
                        }
                        Text {
                            anchors.right: parent.right
                            text: hitRow.path
                            textFormat: Text.PlainText
                            color: Theme.muted
                            font.pixelSize: 12
                        }
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.border
                }
            }
        }
    }

    SorelDialog {
        id: syntax
        objectName: "searchSyntaxDialog"
        title: searchPage.app.tr("Syntaxe de recherche", searchPage.app.textRevision)
        Column {
            spacing: 6
            Repeater {
                model: ["foi grâce — tous les mots", "\"pain quotidien\" — expression exacte",
                        "sem* — mots commençant par « sem »", "foi OU espérance — l'un ou l'autre",
                        "lampe ~5 huile — à 5 mots d'écart au plus", "-moisson — exclure un mot"]
                delegate: Text {
                    text: searchPage.app.tr(modelData, searchPage.app.textRevision)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 14
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                text: searchPage.app.tr("Fermer", searchPage.app.textRevision)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
