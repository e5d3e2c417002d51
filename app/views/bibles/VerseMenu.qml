import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The context menu of a verse: project, add to an agenda (a new one too), copy; the entries come from the page's
// state.
SorelMenu {
    id: menu
    objectName: "verseMenu"
    property var app
    property var model
    property int verse: 0
    property var entries: []
    // "Ajouter à un nouvel agenda…": the page asks for the new agenda, then adds the verses to it.
    signal newAgendaAsked(int verse)

    function ask(verse, item, x, y) {
        menu.verse = verse
        menu.entries = model.menuEntries(verse)
        menu.popup(item, x, y)
    }

    Instantiator {
        model: menu.entries
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        SorelMenuItem {
            objectName: "verseMenu:" + modelData.action
            divider: modelData.action === "divider"
            text: modelData.label
            onTriggered: modelData.action === "agenda-new" ? menu.newAgendaAsked(menu.verse)
                                                            : menu.model.runMenu(menu.verse, modelData.action)
        }
    }
}
