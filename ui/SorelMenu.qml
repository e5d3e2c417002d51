import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The program's pop-up menu: the theme's panel with a border and rounded corners, kept inside the window, as wide
// as its widest entry. Entries are `SorelMenuItem`s (or any MenuItem); `MenuSeparator`s take the border colour.
// A menu can also be given its entries as data (`entries`), submenus included: choosing one emits `entryChosen`.
Menu {
    id: menu
    // Each {label, kind: "item", "submenu" or "separator", markable, marked (a radio-style mark), enabled,
    // entries (a submenu's)}; the menu's items are made again whenever the list is replaced.
    property var entries: null
    signal entryChosen(var entry)
    // The entries made from `entries`, held so that the collector leaves them to the menu.
    property var madeItems: []

    onEntriesChanged: fill()
    // Entries given when the menu is made (a submenu's) come before its change handler is connected.
    Component.onCompleted: if (entries) fill()
    function fill() {
        for (let i = count - 1; i >= 0; --i) {
            const shown = itemAt(i)
            if (shown && shown.subMenu)
                removeMenu(shown.subMenu)
            else if (shown)
                removeItem(shown)
        }
        madeItems = []
        if (!entries)
            return
        const made = []
        for (const e of entries) {
            if (e.kind === "separator") {
                made.push(entryItem.createObject(null, { divider: true }))
                addItem(made[made.length - 1])
            } else if (e.kind === "submenu") {
                const sub = Qt.createComponent(Qt.resolvedUrl("SorelMenu.qml")).createObject(menu,
                    { title: e.label, entries: e.entries })
                sub.entryChosen.connect(menu.entryChosen)
                addMenu(sub)
            } else {
                const entry = entryItem.createObject(null, { text: e.label, markable: !!e.markable,
                    radio: !!e.markable, marked: !!e.marked, enabled: e.enabled !== false })
                entry.triggered.connect(() => menu.entryChosen(e))
                made.push(entry)
                addItem(entry)
            }
        }
        madeItems = made
    }
    Component {
        id: entryItem
        SorelMenuItem { }
    }
    topPadding: 4
    bottomPadding: 4
    // A menu opened near an edge moves inside the window rather than being cut there.
    margins: 8
    // The widest entry sets the width, within reason.
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    implicitWidth: Math.min(480, Math.max(200, widestEntry + leftPadding + rightPadding))
    // Whether any entry has a tick or an icon: then every entry keeps that column (see SorelMenuItem).
    readonly property bool tickColumn: {
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && !entry.divider && (entry.markable || entry.checkable))
                return true
        }
        return false
    }
    readonly property bool iconColumn: {
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && ((entry.iconName || "") !== "" || (entry.glyph || "") !== ""))
                return true
        }
        return false
    }
    delegate: SorelMenuItem { }

    readonly property ThemePalette themePalette: ThemePalette { target: menu }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: Theme.panel
        border.color: Theme.border
        radius: 14
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
}
