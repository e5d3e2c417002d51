import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The library page: "/" and "/lecture/:id" share it, and a category page shows it for one category. The library
// sidebar on the left; on the right a top bar with the search field and the language button above the reader of
// the open message, or a notice when none is open. The page's own openings (last message read, first of the list) are the page state's; asking for another
// message or another sentence builds a fresh reader, which places itself anew.
Item {
    id: library
    objectName: "libraryView"
    property var app
    property string title
    property var arguments: ({})
    // The category a category page imposes; empty on "/".
    property string category: ""
    property var model: null
    readonly property string messageId: library.arguments.id || ""
    readonly property string readerKey: messageId === "" ? ""
        : messageId + ":" + (library.arguments.sentence === undefined ? "" : library.arguments.sentence)

    Component.onCompleted: {
        library.model = library.app.openPage("library", [library.messageId, library.category])
        showReader()
    }
    Component.onDestruction: library.app.closePage(library.model)
    onMessageIdChanged: if (library.model) library.model.setMessage(library.messageId)
    onReaderKeyChanged: showReader()

    function showReader() {
        readerLoader.active = false
        readerLoader.active = library.readerKey !== ""
    }

    SectionLayout {
        anchors.fill: parent
        sidebar: LibrarySidebar {
            anchors.fill: parent
            app: library.app
            model: library.model ? library.model.sidebar : null
        }

        Item {
            id: topBar
            objectName: "libraryTopBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 64

            RoundSearchField {
                id: searchField
                objectName: "librarySearchField"
                // Centred in the bar, clear of the language button.
                width: Math.max(0, Math.min(520, topBar.width - 2 * (languageButton.width + 32)))
                height: 44
                x: (topBar.width - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: library.app.tr("Mot ou expression à rechercher", library.app.textRevision)
                suffix: Component { ClearFieldButton {} }
                onSubmitted: (text) => { if (library.model) library.model.submitSearch(text) }
            }
            Button {
                id: languageButton
                objectName: "libraryLanguageButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 40
                flat: true
                ToolTip.visible: hovered
                ToolTip.text: library.app.tr("Langue", library.app.textRevision)
                contentItem: Row {
                    spacing: 4
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Glyphs.globe
                        size: 18
                        color: Theme.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: library.model ? library.model.languageCode : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                }
                onClicked: languageMenu.visible ? languageMenu.close() : languageMenu.popup(languageButton, 0, languageButton.height)
            }
            SorelMenu {
                id: languageMenu
                objectName: "libraryLanguageMenu"
                SorelMenuItem {
                    text: library.app.tr("Langue", library.app.textRevision)
                    enabled: false
                }
                Instantiator {
                    model: library.model ? library.model.languages : []
                    delegate: SorelMenuItem {
                        objectName: "language:" + modelData.code
                        text: modelData.label + "  " + modelData.name
                        markable: true
                        marked: modelData.current
                        enabled: !modelData.current
                        onTriggered: library.model.chooseLanguage(modelData.code)
                    }
                    onObjectAdded: (index, object) => languageMenu.insertItem(index + 1, object)
                    onObjectRemoved: (index, object) => languageMenu.removeItem(object)
                }
                MenuSeparator {}
                SorelMenuItem {
                    text: library.app.tr("Ajouter ou retirer une langue", library.app.textRevision)
                    onTriggered: library.app.go("/parametres?page=contenu")
                }
                SorelMenuItem {
                    visible: library.app.projectionMode
                    height: visible ? implicitHeight : 0
                    text: library.app.tr("Langues projetées : réglages de la projection", library.app.textRevision)
                    onTriggered: library.app.go("/parametres?page=projection")
                }
            }
        }

        Item {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: topBar.bottom
            anchors.bottom: parent.bottom

            Loader {
                id: readerLoader
                anchors.fill: parent
                active: false
                sourceComponent: reader
            }
            EmptyState {
                objectName: "libraryNothingOpen"
                anchors.fill: parent
                visible: library.readerKey === ""
                glyph: Glyphs.bookOpen
                title: library.app.tr("Choisissez un sermon ou un ouvrage", library.app.textRevision)
                message: library.app.tr("Sélectionnez un orateur en bas à gauche, puis un titre dans la liste.",
                                        library.app.textRevision)
            }
        }
    }

    Component {
        id: reader
        ReaderView {
            app: library.app
            messageId: library.messageId
            sentence: library.arguments.sentence
        }
    }
}
