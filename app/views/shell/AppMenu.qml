import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One menu of the menu bar, or one of its submenus, drawn from the entries the application builds: each entry's
// command goes to the application's commands; an entry without one is shown disabled.
Menu {
    id: menu
    property var app
    property var entries: []

    palette.window: Theme.surface
    palette.windowText: Theme.text
    palette.text: Theme.text
    palette.highlight: Theme.accentSoft
    palette.highlightedText: Theme.text
    palette.mid: Theme.border
    palette.dark: Theme.text
    background: Rectangle {
        implicitWidth: 320
        implicitHeight: 40
        color: Theme.surface
        border.color: Theme.border
        radius: 6
    }

    component Entry: MenuItem {
        id: entryItem
        property var app
        property var entry
        objectName: "menuItem:" + entry.label
        enabled: entry.enabled
        text: app.tr(entry.label, app.textRevision, { app: "La Sorel" })
        contentItem: Item {
            implicitWidth: mark.width + 6 + label.implicitWidth + 24 + hint.implicitWidth
            implicitHeight: label.implicitHeight
            Text {
                textFormat: Text.PlainText
                id: mark
                width: 16
                anchors.verticalCenter: parent.verticalCenter
                text: entryItem.entry.checkable && entryItem.entry.checked ? "\u2713" : ""
                color: Theme.text
                font.pixelSize: 13
            }
            Text {
                id: label
                anchors { left: mark.right; leftMargin: 6; verticalCenter: parent.verticalCenter }
                text: entryItem.text
                textFormat: Text.PlainText
                color: Theme.text
                opacity: entryItem.enabled ? 1 : 0.4
                font.pixelSize: 13
            }
            Text {
                id: hint
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                visible: entryItem.entry.keyHint !== ""
                text: entryItem.app.tr(entryItem.entry.keyHint, entryItem.app.textRevision)
                textFormat: Text.PlainText
                color: Theme.muted
                opacity: entryItem.enabled ? 1 : 0.4
                font.pixelSize: 11
            }
        }
        background: Rectangle { color: entryItem.highlighted ? Theme.accentSoft : "transparent"; radius: 4 }
        onTriggered: app.actions.run(entry.command, entry.argument)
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
            } else {
                menu.addItem(entryComponent.createObject(menu.contentItem, { app: menu.app, entry: entry }))
            }
        }
    }
    onEntriesChanged: rebuild()
    Component.onCompleted: rebuild()
}
