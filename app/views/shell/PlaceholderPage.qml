import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The page of a location whose view comes with a later version: its title and a short note.
Item {
    id: placeholder
    objectName: "placeholderPage"
    property string title
    property string pageName
    property var arguments: ({})
    property string note

    Column {
        anchors.centerIn: parent
        spacing: 10
        Text {
            objectName: "pageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.note
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 14
        }
    }
}
