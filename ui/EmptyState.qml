import QtQuick
import LaSorel.Ui

// A centred message in place of a list or a page that has nothing to show.
Item {
    id: state
    property string glyph: Glyphs.tray
    property string title
    property string message

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64
    Column {
        id: column
        anchors.centerIn: parent
        readonly property real room: Math.max(0, state.width - 64)
        spacing: 0
        GlyphIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: state.glyph
            size: 48
            color: Theme.border
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.room)
            text: state.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: 500
            color: Theme.text
        }
        Item { width: 1; height: 6; visible: state.message !== "" }
        Text {
            objectName: "emptyMessage"
            visible: state.message !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.room)
            text: state.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.muted
        }
    }
}
