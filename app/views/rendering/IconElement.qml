// An icon element: the catalogue glyph of its name (the default icon for an unknown name), in its colour, as
// large as the box allows after the padding, centred, with its optional shadow.
import QtQuick
import Qt5Compat.GraphicalEffects
import LaSorel.Ui

Item {
    id: icon

    property var view: ({})
    property real unit: 1
    readonly property bool flat: !view.shadow

    objectName: "iconElement"

    SorelIcon {
        id: glyph
        objectName: "iconGlyph"
        anchors.centerIn: parent
        name: icon.view.icon || ""
        documentIcon: true
        size: Math.max(Math.min(icon.width, icon.height) - 2 * (icon.view.padding || 0) * icon.unit, 1)
        color: icon.view.color || "white"
        layer.enabled: !!icon.view.shadow
        layer.effect: DropShadow {
            color: icon.view.shadowColor || "black"
            horizontalOffset: (icon.view.shadowDx || 0) * icon.unit
            verticalOffset: (icon.view.shadowDy || 0) * icon.unit
            radius: Math.min(Math.ceil((icon.view.shadowBlur || 0) * icon.unit), 64)
            samples: 2 * radius + 1
            transparentBorder: true
        }
    }
}
