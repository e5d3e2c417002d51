// One slide template over the whole box: each visible element at its place on the 1920-unit canvas scaled by
// width / 1920, shapes with their plain fill, text zones bound to projected content as projected text.
import QtQuick
import LaSorel

Item {
    id: templateLayer

    // The placed elements, back to front, as the screen planner gives them.
    property var elements: []
    // The template is leaving: its elements play their exit (motions come with the full element views).
    property bool exiting: false
    readonly property real unit: width / 1920

    clip: true

    Repeater {
        model: templateLayer.elements

        delegate: Item {
            id: element
            required property var modelData
            x: modelData.x * templateLayer.unit
            y: modelData.y * templateLayer.unit
            width: modelData.w * templateLayer.unit
            height: modelData.h * templateLayer.unit
            opacity: modelData.opacity
            rotation: modelData.rotation

            Rectangle {
                anchors.fill: parent
                visible: element.modelData.kind === "box" || element.modelData.kind === "ellipse"
                color: element.modelData.fill || "transparent"
                border.color: element.modelData.stroke || "transparent"
                border.width: (element.modelData.strokeWidth || 0) * templateLayer.unit
                radius: element.modelData.kind === "ellipse" ? Math.min(width, height) / 2
                                                              : (element.modelData.radius || 0) * templateLayer.unit
            }

            Text {
                anchors.fill: parent
                visible: element.modelData.kind === "text"
                text: element.modelData.text || ""
                textFormat: Text.PlainText
                color: element.modelData.color || "white"
                font.family: element.modelData.font || ""
                font.pixelSize: Math.max(1, (element.modelData.size || 64) * templateLayer.unit)
                font.bold: !!element.modelData.bold
                font.italic: !!element.modelData.italic
                lineHeight: element.modelData.lineHeight || 1.3
                wrapMode: Text.WordWrap
                fontSizeMode: Text.Fit
                minimumPixelSize: Math.max(1, 12 * templateLayer.unit)
                elide: Text.ElideRight
                horizontalAlignment: element.modelData.align === "left" || element.modelData.align === "start" ? Text.AlignLeft
                    : element.modelData.align === "right" || element.modelData.align === "end" ? Text.AlignRight
                    : element.modelData.align === "justify" ? Text.AlignJustify : Text.AlignHCenter
                verticalAlignment: element.modelData.vAlign < 0 ? Text.AlignTop
                    : element.modelData.vAlign > 0 ? Text.AlignBottom : Text.AlignVCenter
                style: element.modelData.shadow ? Text.Raised : Text.Normal
                styleColor: "#d9000000"
            }

            Loader {
                anchors.fill: parent
                active: element.modelData.kind === "content" && !!element.modelData.content
                sourceComponent: ProjectedText {
                    objectName: "projectedText"
                    settings: element.modelData.zoneSettings
                    content: element.modelData.content
                    textScale: templateLayer.unit
                    textCase: element.modelData.textCase || "none"
                    letterSpacing: element.modelData.letterSpacing || 0
                }
            }
        }
    }
}
