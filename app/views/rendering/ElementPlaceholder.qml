// The stand-in of an element kind whose view is not drawn yet: a dim box with an outline and the
// kind's name, so that the element keeps its place and is plainly not content.
import QtQuick

Rectangle {
    property string kind
    property real unit: 1
    readonly property bool flat: false

    objectName: "elementPlaceholder"
    color: "#33808080"
    border.color: "#99c0c0c0"
    border.width: Math.max(1, 3 * unit)

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: parent.kind
        color: "#ccffffff"
        font.pixelSize: Math.max(8, 28 * parent.unit)
        visible: parent.width > 40 * parent.unit
    }
}
