// A text element of a template: its text in the element's style, fitted to its box, typed in by a typing
// animation, or scrolling across as a ticker in live output.
import QtQuick
import LaSorel

ElementText {
    // The element's description (see TemplateLayerItem).
    property var view: ({})
    // One picture: an opacity needs no layer of its own.
    readonly property bool flat: true

    objectName: "textElement"
    element: view.element
    text: view.text || ""
}
