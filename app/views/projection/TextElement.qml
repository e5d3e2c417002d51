// A plain text element: its filled text in the element's font, colour and alignment, shrunk to fit its box.
import QtQuick

Text {
    // The element's description (see TemplateLayerItem) and output pixels per canvas unit.
    property var view: ({})
    property real unit: 1
    readonly property bool flat: !view.shadow

    objectName: "textElement"
    text: view.text || ""
    textFormat: Text.PlainText
    color: view.color || "white"
    font.family: view.font || ""
    font.pixelSize: Math.max(1, (view.size || 64) * unit)
    font.bold: !!view.bold
    font.italic: !!view.italic
    lineHeight: view.lineHeight || 1.3
    wrapMode: Text.WordWrap
    fontSizeMode: Text.Fit
    minimumPixelSize: Math.max(1, 12 * unit)
    elide: Text.ElideRight
    horizontalAlignment: view.align === "left" || view.align === "start" ? Text.AlignLeft
        : view.align === "right" || view.align === "end" ? Text.AlignRight
        : view.align === "justify" ? Text.AlignJustify : Text.AlignHCenter
    verticalAlignment: view.vAlign < 0 ? Text.AlignTop : view.vAlign > 0 ? Text.AlignBottom : Text.AlignVCenter
    style: view.shadow ? Text.Raised : Text.Normal
    styleColor: "#d9000000"
}
