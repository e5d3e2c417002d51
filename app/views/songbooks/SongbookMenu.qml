import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The menu of the sidebar title: the server's books, a new book, an import, and the open book's account copy,
// server version, file place and removal.
ToolIconButton {
    id: button
    objectName: "songbookMenuButton"
    property var app
    // The page view, which opens the dialogs.
    property var songbooks
    readonly property var manage: songbooks ? songbooks.manage : null

    function tr(text) { return button.app.tr(text, button.app.textRevision) }

    glyph: Glyphs.folder
    tooltip: tr("Gérer les recueils")
    onClicked: menu.visible ? menu.close() : menu.popup(button, 0, button.height)

    Menu {
        id: menu
        objectName: "songbookMenu"
        MenuItem {
            objectName: "menuServerBooks"
            text: button.tr("Recueils du serveur…")
            onTriggered: button.songbooks.showServerBooks()
        }
        MenuItem {
            objectName: "menuNewSongbook"
            text: button.tr("Nouveau recueil…")
            onTriggered: button.songbooks.newSongbook()
        }
        MenuItem {
            objectName: "menuImport"
            text: button.tr("Importer des chants ou un recueil…")
            onTriggered: button.songbooks.pickSongFiles()
        }
        MenuSeparator { visible: (!!button.manage && button.manage.hasOpenBook); height: visible ? implicitHeight : 0 }
        MenuItem {
            objectName: "menuUploadMine"
            visible: (!!button.manage && button.manage.hasOpenBook)
            height: visible ? implicitHeight : 0
            text: button.tr("Enregistrer ma version sur mon compte")
            onTriggered: button.manage.uploadMine()
        }
        MenuItem {
            objectName: "menuRestoreMine"
            visible: (!!button.manage && button.manage.hasOpenBook)
            height: visible ? implicitHeight : 0
            enabled: !!button.manage && button.manage.canRestoreMine
            text: button.tr("Récupérer ma version depuis mon compte")
            onTriggered: button.manage.restoreMine()
        }
        MenuItem {
            objectName: "menuRevert"
            visible: (!!button.manage && button.manage.hasOpenBook)
            height: visible ? implicitHeight : 0
            enabled: !!button.manage && button.manage.canRevert
            text: button.tr("Revenir au recueil commun du serveur")
            onTriggered: button.songbooks.confirmThen(button.manage.revertConfirmation(), () => button.manage.revert())
        }
        MenuSeparator { visible: (!!button.manage && button.manage.hasOpenBook); height: visible ? implicitHeight : 0 }
        MenuItem {
            objectName: "menuFilePlace"
            visible: (!!button.manage && button.manage.hasOpenBook)
            height: visible ? implicitHeight : 0
            text: button.tr("Emplacement du fichier JSON")
            onTriggered: button.songbooks.showMessage(button.manage.fileMessage())
        }
        MenuItem {
            objectName: "menuRemove"
            visible: (!!button.manage && button.manage.hasOpenBook)
            height: visible ? implicitHeight : 0
            text: button.tr("Supprimer de ce poste")
            onTriggered: button.songbooks.confirmThen(button.manage.removeConfirmation(), () => button.manage.removeOpen())
        }
    }
}
