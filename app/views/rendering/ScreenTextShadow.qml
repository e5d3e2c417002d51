// The soft shadow of the announcements layer's own texts: black at the style's alpha, a little below the text.
import QtQuick
import Qt5Compat.GraphicalEffects

DropShadow {
    // The planner's screen style and the design unit.
    property var look: ({})
    property real unit: 1

    color: look.shadowColor || "black"
    horizontalOffset: 0
    verticalOffset: (look.shadowDy || 0) * unit
    radius: Math.min(Math.ceil((look.shadowBlur || 0) * unit), 64)
    samples: 2 * radius + 1
    transparentBorder: true
}
