import QtQuick
import LaSorel.Ui

// Gives the palette of `target` (a window, a control or a popup) the theme's colours, in both modes, so that the
// toolkit's own controls inside it (buttons, fields, labels, check boxes, lists) draw with them whatever the style.
Item {
    id: binder
    required property var target
    readonly property var palette: target ? target.palette : null
    visible: false

    component Role: Binding {
        target: binder.palette
        when: binder.palette !== null
        restoreMode: Binding.RestoreNone
    }
    component DisabledRole: Binding {
        target: binder.palette ? binder.palette.disabled : null
        when: binder.palette !== null
        restoreMode: Binding.RestoreNone
    }

    Role { property: "window"; value: Theme.panel }
    Role { property: "windowText"; value: Theme.text }
    Role { property: "base"; value: Theme.surface }
    Role { property: "alternateBase"; value: Theme.background }
    Role { property: "text"; value: Theme.text }
    Role { property: "button"; value: Theme.surface }
    Role { property: "buttonText"; value: Theme.text }
    Role { property: "placeholderText"; value: Theme.muted }
    Role { property: "highlight"; value: Theme.accent }
    Role { property: "highlightedText"; value: Theme.panel }
    // Filled buttons: the accent with the panel colour on it.
    Role { property: "dark"; value: Theme.accent }
    Role { property: "brightText"; value: Theme.panel }
    Role { property: "light"; value: Theme.accentSoft }
    Role { property: "midlight"; value: Theme.accentSoft }
    Role { property: "mid"; value: Theme.border }
    Role { property: "shadow"; value: "#000000" }
    Role { property: "link"; value: Theme.accent }
    Role { property: "toolTipBase"; value: Theme.surface }
    Role { property: "toolTipText"; value: Theme.text }
    DisabledRole { property: "windowText"; value: Theme.muted }
    DisabledRole { property: "text"; value: Theme.muted }
    DisabledRole { property: "buttonText"; value: Theme.muted }
    DisabledRole { property: "brightText"; value: Theme.muted }
    DisabledRole { property: "dark"; value: Theme.border }
}
