import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import LaSorel
import LaSorel.Ui

// The context menu of a song, opened at the pointer over the songs list or the preview; the entries come from
// the page's model. Saving the lyrics asks for a file with the system's dialog, a new agenda with the new-agenda dialog.
Item {
    id: host
    property var app
    property var page
    // The preview projects its own current slide instead of the song's first.
    property bool fromPreview: false
    property int song: -1
    property var entries: []

    function tr(text, values) { return host.app.tr(text, host.app.textRevision, values || {}) }

    // Opens the menu of the song at book index `song` at (x, y) of `item`; nothing while the book has no record.
    function ask(song, item, x, y) {
        const entries = page.songMenu(song)
        if (entries.length === 0)
            return
        host.song = song
        host.entries = entries
        popup.popup(item, x, y)
    }

    function run(action) {
        if (action === "project" && host.fromPreview)
            host.page.presentCurrent()
        else if (action === "share")
            saveDialog.ask(host.song)
        else if (action === "newAgenda")
            agendaDialog.askFor(host.song)
        else
            host.page.runSongMenu(host.song, action)
    }

    SorelMenu {
        id: popup
        objectName: "songMenu"
        Instantiator {
            model: host.entries
            onObjectAdded: (index, object) => popup.insertItem(index, object)
            onObjectRemoved: (index, object) => popup.removeItem(object)
            SorelMenuItem {
                objectName: "songMenu:" + modelData.action
                divider: modelData.action === "divider"
                iconName: modelData.icon || ""
                text: modelData.label
                onTriggered: host.run(modelData.action)
            }
        }
    }

    FileDialog {
        id: saveDialog
        property int song: -1
        function ask(song) {
            saveDialog.song = song
            // In the documents folder, not at the root of the disk.
            selectedFile = host.page.songFileSuggestion(song)
            open()
        }
        fileMode: FileDialog.SaveFile
        nameFilters: [host.tr("Texte") + " (*.txt)"]
        defaultSuffix: "txt"
        // The page may have gone while the dialog was open.
        onAccepted: if (host.page) host.page.saveSongText(selectedFile.toString(), saveDialog.song)
    }

    NewAgendaDialog {
        id: agendaDialog
        objectName: "newSongAgendaDialog"
        property int song: -1
        parent: Overlay.overlay
        app: host.app
        offered: host.page ? host.page.songAgendaKinds() : []
        create: (title, kind) => host.page.addToNewAgenda(agendaDialog.song, title, kind)
        function askFor(song) {
            agendaDialog.song = song
            agendaDialog.ask("chorale", null)
        }
    }
}
