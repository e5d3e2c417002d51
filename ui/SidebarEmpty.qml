import QtQuick
import LaSorel.Ui

// The empty state inside a sidebar, with an optional action below it.
Item {
    id: empty
    property string glyph: Glyphs.folder
    property string title
    property string message
    default property alias action: actionHolder.data

    implicitHeight: column.implicitHeight + 48
    Column {
        id: column
        anchors.centerIn: parent
        width: empty.width - 48
        GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: empty.glyph; size: 40; color: Theme.muted }
        Item { width: 1; height: 10 }
        Text {
            width: parent.width
            text: empty.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: 600
            color: Theme.text
        }
        Item { width: 1; height: 4; visible: empty.message !== "" }
        Text {
            visible: empty.message !== ""
            width: parent.width
            text: empty.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.muted
        }
        Item { width: 1; height: 12; visible: actionHolder.children.length > 0 }
        Item {
            id: actionHolder
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
