import QtQuick
import LaSorel.Ui

// Gives the palette of `target` (a window, a control or a pop-up) the theme's colours, in both modes, so that the
// toolkit's own controls inside it (buttons, fields, labels, check boxes, lists) draw with them whatever the style.
// The palette is written again whenever the theme changes.
QtObject {
    id: binder
    required property var target

    function apply() {
        const p = binder.target ? binder.target.palette : null
        if (!p)
            return
        p.window = Theme.panel
        p.windowText = Theme.text
        p.base = Theme.surface
        p.alternateBase = Theme.background
        p.text = Theme.text
        p.button = Theme.surface
        p.buttonText = Theme.text
        p.placeholderText = Theme.muted
        p.highlight = Theme.accent
        p.highlightedText = Theme.panel
        // Filled buttons: the accent with the panel colour on it.
        p.dark = Theme.accent
        p.brightText = Theme.panel
        p.light = Theme.accentSoft
        p.midlight = Theme.accentSoft
        p.mid = Theme.border
        p.shadow = "#000000"
        p.link = Theme.accent
        p.toolTipBase = Theme.surface
        p.toolTipText = Theme.text
        p.disabled.windowText = Theme.muted
        p.disabled.text = Theme.muted
        p.disabled.buttonText = Theme.muted
        p.disabled.brightText = Theme.muted
        p.disabled.dark = Theme.border
    }

    onTargetChanged: apply()
    Component.onCompleted: apply()
    property Connections themeChanges: Connections {
        target: Theme
        function onChanged() { binder.apply() }
    }
}
