// A text element of a template: its text in the element's style, fitted to its box, typed in by a typing
// animation, or scrolling across as a ticker in live output.
import QtQuick
import LaSorel

ElementText {
    id: textElement

    // The element's description (see TemplateLayerItem).
    property var view: ({})
    // One picture: an opacity needs no layer of its own.
    readonly property bool flat: true

    objectName: "textElement"
    element: view.element
    text: view.text || ""

    // Glass line fill: one pane behind each band, under the bands and the text the element paints.
    Repeater {
        model: textElement.view.lineGlass ? textElement.bandRects : []
        delegate: LiquidGlass {
            required property rect modelData
            objectName: "bandGlass"
            z: -1
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            blur: textElement.view.glass || 0
            liquid: textElement.view.liquid || 0
            radius: textElement.view.radius || 0
            unit: textElement.unit
            elementOpacity: textElement.view.glassOpacity === undefined ? 1 : textElement.view.glassOpacity
        }
    }
}
