import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One menu of the menu bar, or one of its submenus, drawn from the entries the application builds: each entry's
// command goes to the application's commands; an entry without one is shown disabled.
SorelMenu {
    id: menu
    property var app
    property var entries: []

    component Entry: SorelMenuItem {
        property var app
        property var entry
        objectName: "menuItem:" + entry.label
        enabled: entry.enabled
        markable: entry.checkable
        marked: entry.checkable && entry.checked
        text: app.tr(entry.label, app.textRevision, { app: "La Sorel" })
        hint: entry.keyHint !== "" ? app.tr(entry.keyHint, app.textRevision) : ""
        tooltip: entry.tooltip ? app.tr(entry.tooltip, app.textRevision) : ""
        // The whole cascade closes first: the command may change the entries, which rebuilds this menu under it.
        onTriggered: {
            const command = entry.command
            const argument = entry.argument
            menu.dismiss()
            app.actions.run(command, argument)
        }
    }
    Component { id: entryComponent; Entry {} }
    Component { id: separatorComponent; MenuSeparator {} }

    // Entries are made inside the menu's own list, so they belong to the scene from the start.
    function rebuild() {
        for (let i = menu.count - 1; i >= 0; --i) {
            const submenu = menu.menuAt(i)
            const taken = submenu ? menu.takeMenu(i) : menu.takeItem(i)
            if (taken)
                taken.destroy()
        }
        for (const entry of menu.entries) {
            if (entry.kind === "separator") {
                menu.addItem(separatorComponent.createObject(menu.contentItem))
            } else if (entry.kind === "submenu") {
                const submenu = Qt.createComponent("AppMenu.qml").createObject(menu, {
                    app: menu.app,
                    entries: entry.children,
                    objectName: "menu:" + entry.label
                })
                submenu.title = Qt.binding(() => menu.app.tr(entry.label, menu.app.textRevision))
                menu.addMenu(submenu)
                // The submenu's own entry in this menu, made by the menu's delegate.
                const shown = menu.itemAt(menu.count - 1)
                if (shown && entry.tooltip)
                    shown.tooltip = Qt.binding(() => menu.app.tr(entry.tooltip, menu.app.textRevision))
            } else {
                menu.addItem(entryComponent.createObject(menu.contentItem, { app: menu.app, entry: entry }))
            }
        }
    }
    onEntriesChanged: rebuild()
    Component.onCompleted: rebuild()
}
