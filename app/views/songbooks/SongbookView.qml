import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The page of a songbook category: the books and the songs in the sidebar, the selected song on the right.
// Every value comes from the page's model; the view only binds and forwards the operator's actions.
Item {
    id: view
    objectName: "songbookView"
    property var app
    property string category
    readonly property var page: app.songbooks.page(category)
    readonly property var split: app.songbooks.split
    readonly property var manage: app.songbooks.management(category)

    function tr(text, values) { return view.app.tr(text, view.app.textRevision, values || {}) }

    // Opening the page asks the server for its books, for the menu and the banner.
    Component.onCompleted: {
        if (view.manage)
            view.manage.fetch()
        takeMenuAction()
    }
    // "Nouveau recueil de cantiques…" and "Des cantiques ou un recueil…" of the menu bar land here.
    function takeMenuAction() {
        const action = view.app.actions.takePageAction(view.category)
        if (action === "newSongbook" || action === "importSongs")
            view.page.songbookAction(action)
    }
    Connections {
        target: view.app.actions
        function onPageActionRequested() { view.takeMenuAction() }
    }

    SectionLayout {
        anchors.fill: parent
        sidebar: SongbookSidebar {
            anchors.fill: parent
            page: view.page
            split: view.split
            app: view.app
            songbooks: manageDialogs
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ProgressBar {
                objectName: "songbookProgress"
                Layout.fillWidth: true
                Layout.preferredHeight: 2
                visible: view.page.progress
                indeterminate: true
            }
            ServerBanner {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                page: view.page
            }
            Loader {
                objectName: "songbookContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: ({
                    placeholder: placeholderContent,
                    nothing: null,
                    noSongbook: noSongbookContent,
                    emptyBook: emptyBookContent,
                    chooseSong: chooseSongContent,
                    editor: songContent,
                })[view.page.content] ?? null
            }
        }
    }

    Component {
        id: placeholderContent
        Skeleton { SkeletonParagraphs { width: 700; paragraphs: 4 } }
    }
    Component {
        id: noSongbookContent
        NoSongbook { page: view.page; app: view.app }
    }
    Component {
        id: emptyBookContent
        EmptyState {
            title: view.tr("Ce recueil est vide")
            message: view.tr("Créez un cantique pour commencer à l'éditer ici.")
        }
    }
    Component {
        id: chooseSongContent
        EmptyState { title: view.tr("Choisissez un cantique") }
    }
    Component {
        id: songContent
        SongView {
            page: view.page
            app: view.app
            searchBar: view.app.songbooks.searchBar(view.category)
        }
    }

    SongbookManagementDialogs {
        id: manageDialogs
        app: view.app
        manage: view.manage
        onMessage: text => snack.show(text)
    }

    SnackBar { id: snack; objectName: "songbookSnack" }
    // The songbook menu offers "Récupérer ma version" from the server's list: asked again once a copy was saved.
    Connections {
        target: view.manage
        function onUploaded() { view.page.fetchServerSongbooks() }
    }
    Connections {
        target: view.page
        function onMessage(text) { snack.show(text) }
        // The songbook menu, the banner and the no-songbook state ask; the dialogs and operations answer.
        function onSongbookAction(action) {
            const manage = view.manage
            if (!manage)
                return
            switch (action) {
            case "serverSongbooks": manageDialogs.showServerBooks(); break
            case "newSongbook": manageDialogs.newSongbook(); break
            case "importSongs": manageDialogs.pickSongFiles(); break
            case "upload": manage.uploadMine(); break
            case "restore": manage.restoreMine(); break
            case "update": manage.update(); break
            case "revert": manageDialogs.confirmThen(manage.revertConfirmation(), () => manage.revert()); break
            case "remove": manageDialogs.confirmThen(manage.removeConfirmation(), () => manage.removeOpen()); break
            }
        }
    }
}
