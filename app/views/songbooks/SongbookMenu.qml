import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The menu button of the sidebar's title: the songbooks of the server, a new book, an import, and for the open
// book its account copy, the server's version, its file and its removal. A second press closes the menu.
ToolIconButton {
    id: button
    objectName: "songbookMenuButton"
    property var app
    property var page

    glyph: Glyphs.folder
    tooltip: app.tr("Gérer les recueils", app.textRevision)
    // The entries as they stand when the menu opens.
    property var entries: []
    onClicked: {
        if (menu.visible) {
            menu.close()
            return
        }
        entries = page.songbookMenu
        menu.popup(button, 0, button.height)
    }

    SorelMenu {
        id: menu
        objectName: "songbookMenu"
        // A press on the button itself is left to the button, which closes the open menu.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        Instantiator {
            model: button.entries
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            SorelMenuItem {
                objectName: "songbookMenu:" + modelData.action
                divider: modelData.action === "divider"
                enabled: !divider && modelData.enabled
                iconName: modelData.icon || ""
                text: modelData.label
                onTriggered: button.page.runSongbookAction(modelData.action)
            }
        }
    }
}
