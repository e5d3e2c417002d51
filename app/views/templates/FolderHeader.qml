import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A folder of the template list: its icon (filled when open), name, count and chevron; a tap opens or collapses
// it, the three dots or a right click open its menu.
Item {
    id: header
    objectName: "folder:" + header.name
    property string name
    property int count: 0
    property bool open: true
    signal tapped()
    signal menuAsked(real x, real y)
    implicitHeight: 36

    TapHandler { onTapped: header.tapped() }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            const p = header.mapToItem(null, point.position.x, point.position.y)
            header.menuAsked(p.x, p.y)
        }
    }
    Row {
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 8
        GlyphIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: Glyphs.folder
            filled: header.open
            size: 18
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, header.width - 150)
            text: header.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.count
            font.pixelSize: 12
            color: Theme.muted
        }
        GlyphIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: header.open ? Glyphs.caretUp : Glyphs.caretDown
            size: 14
            color: Theme.muted
        }
    }
    MoreButton {
        objectName: "folderMore:" + header.name
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        onClicked: {
            const p = mapToItem(null, width / 2, height / 2)
            header.menuAsked(p.x, p.y)
        }
    }
}
