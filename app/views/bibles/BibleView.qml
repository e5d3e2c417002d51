import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The Bible page of one library category: the versions and books in the sidebar, the chapter pane or the
// invitation to install a Bible in the content, and the one-off messages of the page's controller as snacks.
Item {
    id: bibleView
    objectName: "bibleView"
    property var app
    property string category
    // Made once the page has its category, and kept for the page's life.
    property var model: null
    Component.onCompleted: {
        model = app.openPage("bible", [category])
        takeMenuAction()
    }
    // "Une Bible…" of the menu bar lands here.
    function takeMenuAction() {
        if (bibleView.app.actions.takePageAction(bibleView.category) === "importBible" && bibleView.model)
            bibleView.model.pickBibleFile()
    }
    Connections {
        target: bibleView.app.actions
        function onPageActionRequested() { bibleView.takeMenuAction() }
    }

    CategoryScope {
        anchors.fill: parent
        visible: bibleView.model !== null
        category: bibleView.category

        Loader {
            anchors.fill: parent
            active: bibleView.model !== null
            sourceComponent: section
        }
    }

    Component {
        id: section
        SectionLayout {
            sidebar: BibleSidebar {
                anchors.fill: parent
                app: bibleView.app
                model: bibleView.model
                onServerBiblesAsked: serverDialog.open()
                onImportAsked: bibleView.model.pickBibleFile()
            }

            Item {
                anchors.fill: parent
                Rectangle {
                    id: busyBar
                    objectName: "bibleBusy"
                    visible: bibleView.model.busy
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 2
                    color: Theme.accentSoft
                    Rectangle {
                        id: runner
                        height: parent.height
                        width: parent.width / 3
                        color: Theme.accent
                        NumberAnimation on x {
                            running: busyBar.visible
                            loops: Animation.Infinite
                            from: -runner.width
                            to: busyBar.width
                            duration: 1200
                        }
                    }
                }
                AsyncView {
                    anchors { left: parent.left; right: parent.right; top: busyBar.bottom; bottom: parent.bottom }
                    hasValue: !bibleView.model.loading && bibleView.model.error === ""
                    loading: bibleView.model.loading
                    error: bibleView.model.error
                    delegate: Component {
                        Loader {
                            property var value
                            sourceComponent: bibleView.model.hasBible ? chapterPane : noBible
                        }
                    }
                }
            }
        }
    }

    Component {
        id: chapterPane
        BibleChapterPane { app: bibleView.app; model: bibleView.model }
    }
    Component {
        id: noBible
        Item {
            objectName: "noBible"
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 560)
                spacing: 16
                EmptyState {
                    width: parent.width
                    height: 220
                    glyph: Glyphs.folder
                    title: bibleView.app.tr("Aucune Bible installée", bibleView.app.textRevision)
                    message: bibleView.app.tr("Installez une Bible publiée sur le serveur, ou importez-en une : VideoPsalm, Zefania, OSIS, OpenSong, Beblia, e-Sword, MySword, OpenLP ou The Unbound Bible.", bibleView.app.textRevision)
                }
                Flow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    PrimaryButton {
                        objectName: "noBibleServer"
                        text: bibleView.app.tr("Bibles du serveur", bibleView.app.textRevision)
                        onClicked: serverDialog.open()
                    }
                    Button {
                        objectName: "noBibleImport"
                        flat: true
                        text: bibleView.app.tr("Importer un fichier", bibleView.app.textRevision)
                        onClicked: bibleView.model.pickBibleFile()
                    }
                }
            }
        }
    }

    ServerBiblesDialog {
        id: serverDialog
        app: bibleView.app
        model: bibleView.model
    }

    // The toolkit's own dialog, on a desktop without the file-chooser portal.
    SorelFileDialog {
        id: fileDialog
        objectName: "bibleFileDialog"
        title: bibleView.app.tr("Importer une Bible", bibleView.app.textRevision)
        kind: "bible"
        folders: bibleView.app.importFolders
        nameFilters: bibleView.model ? bibleView.model.importNameFilters() : []
        onAccepted: bibleView.model.importFileAt(selectedFile)
    }
    Connections {
        target: bibleView.model
        function onFileDialogAsked() { fileDialog.open() }
    }
}
