import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The system menu drawn from its table (`ScoreSheet.menu`): the entries of the menu itself, the two submenus
// "Voix de ce système" (radio marks) and "Paroles", and a divider before the whole-system operations. Choosing an
// entry hands its action to `chosen`.
SorelMenu {
    id: menu

    property var entries: []
    signal chosen(string action)

    readonly property var topEntries: entries.filter(e => e.submenu === "")
    readonly property var submenus: {
        const titles = []
        for (const e of entries)
            if (e.submenu !== "" && titles.indexOf(e.submenu) < 0)
                titles.push(e.submenu)
        return titles
    }

    component Entry: SorelMenuItem {
        required property var modelData
        signal chosenEntry(string action)
        objectName: "systemMenu:" + modelData.action
        divider: modelData.action === "divider"
        text: modelData.label
        enabled: !divider && modelData.enabled
        markable: modelData.markable
        marked: modelData.marked
        onTriggered: if (!divider) chosenEntry(modelData.action)
    }

    // The first entry, then the submenus, then the rest, as the table orders them.
    Instantiator {
        model: menu.topEntries.slice(0, 1)
        delegate: Entry {}
        onObjectAdded: (index, object) => {
            object.chosenEntry.connect(menu.chosen)
            menu.insertItem(index, object)
        }
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    Instantiator {
        model: menu.submenus
        delegate: SorelMenu {
            id: submenu
            required property string modelData
            required property int index
            title: modelData
            Instantiator {
                model: menu.entries.filter(e => e.submenu === submenu.modelData)
                delegate: Entry {}
                onObjectAdded: (index, object) => {
                    object.chosenEntry.connect(menu.chosen)
                    submenu.insertItem(index, object)
                }
                onObjectRemoved: (index, object) => submenu.removeItem(object)
            }
        }
        onObjectAdded: (index, object) => menu.insertMenu(1 + index, object)
        onObjectRemoved: (index, object) => menu.removeMenu(object)
    }
    Instantiator {
        model: menu.topEntries.slice(1)
        delegate: Entry {}
        onObjectAdded: (index, object) => {
            object.chosenEntry.connect(menu.chosen)
            menu.insertItem(1 + menu.submenus.length + index, object)
        }
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
