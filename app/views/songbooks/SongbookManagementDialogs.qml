import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The dialogs of the songbook management controls and their entry points: the server's books, a new book, the
// song-file import with its question of where the songs go, and the confirmation before replacing or deleting
// the operator's own work.
Item {
    id: dialogs
    property var app
    // A SongbookManagement.
    property var manage
    // A text for the page's snack bar.
    signal message(string text)

    function tr(text) { return dialogs.app.tr(text, dialogs.app.textRevision) }

    function showServerBooks() {
        dialogs.manage.fetch()
        serverDialog.open()
    }
    function newSongbook() { newDialog.open() }
    function pickSongFiles() { fileDialog.open() }
    function showMessage(text) { dialogs.message(text) }
    // Runs `action` at once when `question` is empty, else once the operator confirmed it.
    function confirmThen(question, action) {
        if (!question || !question.title) {
            action()
            return
        }
        confirm.title = question.title
        confirm.text = question.text
        confirm.confirmText = question.confirm
        confirm.action = action
        confirm.open()
    }
    function importFiles(files) {
        if (files.length === 0 || !dialogs.manage)
            return
        if (dialogs.manage.importAsksTarget(files)) {
            importDialog.files = files
            importDialog.open()
        } else {
            dialogs.manage.importNow(files)
        }
    }

    ServerSongbooksDialog { id: serverDialog; app: dialogs.app; songbooks: dialogs }
    NewSongbookDialog { id: newDialog; app: dialogs.app; songbooks: dialogs }
    ImportTargetDialog { id: importDialog; app: dialogs.app; songbooks: dialogs }
    ConfirmDialog {
        id: confirm
        objectName: "songbookConfirm"
        property var action: null
        app: dialogs.app
        onConfirmed: if (action) action()
        onClosed: action = null
    }
    SorelFileDialog {
        id: fileDialog
        objectName: "songFileDialog"
        title: dialogs.tr("Importer des chants ou un recueil")
        kind: "chants"
        folders: dialogs.app.importFolders || null
        multiple: true
        nameFilters: [dialogs.tr("Chants et recueils") + " (*.json *.vpc *.xml *.cho *.chopro *.chordpro *.crd *.pro *.chord *.sng *.usr *.txt *.csv *.sqlite *.db)",
                      dialogs.tr("Tous les fichiers (OpenSong sans extension…)") + " (*)"]
        onAccepted: dialogs.importFiles(selectedFiles.map(file => file.toString()))
    }
}
