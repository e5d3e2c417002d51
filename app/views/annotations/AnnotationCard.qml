import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One highlight or note: its colour bar or icon, its text, where and when, and a delete button.
Rectangle {
    id: card
    property var app
    property string title
    property string quote
    property string subtitle
    property color barColor: "transparent"
    property string glyph: ""
    signal opened()
    signal deleted()
    implicitHeight: Math.max(64, column.implicitHeight + 20)
    radius: 10
    color: hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : Theme.surface
    HoverHandler { id: hover }
    TapHandler { onTapped: card.opened() }

    Rectangle {
        id: bar
        visible: card.glyph === ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 48
        radius: 3
        color: card.barColor
    }
    GlyphIcon {
        id: icon
        visible: card.glyph !== ""
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        glyph: card.glyph
    }
    Column {
        id: column
        anchors { left: parent.left; right: remove.left; leftMargin: 34; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 4
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: card.glyph === "" ? Theme.readingFamily : Theme.fontFamily
            font.pixelSize: card.glyph === "" ? Theme.readingPixelSize(0.85) : 15
            color: Theme.text
            text: card.title
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.muted
            text: card.quote !== "" ? card.quote : card.subtitle
            font.italic: card.quote !== ""
        }
        Text {
            visible: card.quote !== ""
            width: parent.width
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.muted
            text: card.subtitle
        }
    }
    ToolIconButton {
        id: remove
        objectName: "delete"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        glyph: "\ue4a6"
        tooltip: card.app.tr("Supprimer", card.app.textRevision)
        onClicked: card.deleted()
    }
}
