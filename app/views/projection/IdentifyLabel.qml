// The identification overlay of an output: its name and format in a framed box, drawn at the 1920-wide design
// scale (the caller scales it).
import QtQuick

Rectangle {
    property string name: ""
    property string formatLabel: ""
    // Set for an NDI output only.
    property string ndiName: ""

    width: column.implicitWidth + 120
    height: column.implicitHeight + 72
    color: "#e60c1120"
    border.color: "#ff7da3ff"
    border.width: 4
    radius: 28

    Column {
        id: column
        anchors.centerIn: parent
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.parent.name
            color: "#ff7da3ff"
            font.pixelSize: 140
            font.weight: Font.Bold
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: (parent.parent.ndiName !== "" ? "NDI « " + parent.parent.ndiName + " » · " : "") + parent.parent.formatLabel
            color: "#b3ffffff"
            font.pixelSize: 44
        }
    }
}
