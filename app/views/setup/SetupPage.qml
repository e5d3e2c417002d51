import QtQuick
import LaSorel.Ui

// The frame of a set-up page with a title: the title, an optional subtitle, then the body in the rest.
Item {
    id: page
    property var wizard
    property string title
    property string subtitle
    default property alias body: bodyArea.data

    Column {
        id: heading
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 48; rightMargin: 48; topMargin: 22 }
        spacing: 8
        Text {
            width: parent.width
            text: page.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.text
            font.pixelSize: 28
            font.bold: true
            font.letterSpacing: -0.4
        }
        Text {
            visible: page.subtitle.length > 0
            width: parent.width
            text: page.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.pixelSize: 14
            lineHeight: 1.4
        }
    }
    Item {
        id: bodyArea
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom
                  leftMargin: 48; rightMargin: 48; topMargin: 22; bottomMargin: 12 }
    }
}
