import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The context menu of a paragraph: project, add to an agenda (a new one too), copy; the entries come from the
// page's state.
SorelMenu {
    id: menu
    objectName: "paragraphMenu"
    property var app
    property var model
    property int row: -1
    property var entries: []
    // "Ajouter à un nouvel agenda…": the page asks for the new agenda, then adds the paragraphs to it.
    signal newAgendaAsked(int row)

    function ask(row, item, x, y) {
        menu.row = row
        menu.entries = model.menuEntries(row)
        menu.popup(item, x, y)
    }

    Instantiator {
        model: menu.entries
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        SorelMenuItem {
            objectName: "paragraphMenu:" + modelData.action
            divider: modelData.action === "divider"
            text: modelData.label
            onTriggered: modelData.action === "agenda-new" ? menu.newAgendaAsked(menu.row)
                                                            : menu.model.runMenu(menu.row, modelData.action)
        }
    }
}
