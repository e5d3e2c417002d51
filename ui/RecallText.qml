import QtQuick
import LaSorel.Ui

// The one-line title of a title recall bar: the title in weight 600, then, when given, three spaces and the
// subtitle in the muted colour, centred and cut with an ellipsis.
Item {
    id: recall
    objectName: "recallText"
    property string title
    property string subtitle

    implicitHeight: titleText.implicitHeight
    readonly property real spare: width - titleText.width

    Row {
        anchors.centerIn: parent
        Text {
            id: titleText
            objectName: "recallTitle"
            width: Math.min(implicitWidth, recall.width)
            text: recall.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: 600
            color: Theme.text
            elide: Text.ElideRight
        }
        Text {
            objectName: "recallSubtitle"
            visible: recall.subtitle !== "" && recall.spare > 0
            width: Math.min(implicitWidth, recall.spare)
            text: "   " + recall.subtitle
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: Theme.muted
            elide: Text.ElideRight
        }
    }
}
