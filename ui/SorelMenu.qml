import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The program's pop-up menu: the theme's panel with a border and rounded corners, kept inside the window, as wide
// as its widest entry. Entries are `SorelMenuItem`s (or any MenuItem); `MenuSeparator`s take the border colour.
Menu {
    id: menu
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
