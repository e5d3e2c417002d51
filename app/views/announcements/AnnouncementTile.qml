import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// One announcement: its still thumbnail (on a checkerboard when it has no background), "À L'ÉCRAN" while it is
// projected, a mark when it moves, and its number and name under it. A press selects it at once; a right click
// opens its menu.
Item {
    id: tile
    objectName: "tile:" + tile.entry.id
    property var app
    property var entry
    property string thumbnails
    signal tapped()
    signal menuAsked(real x, real y)

    readonly property color red: "#E5533B"
    readonly property color frameColor: tile.entry.onScreen ? red : tile.entry.selected ? Theme.accent : Theme.border
    height: picture.height + caption.height

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 9
        visible: tile.entry.onScreen || tile.entry.selected
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(tile.frameColor.r, tile.frameColor.g, tile.frameColor.b, 0.35)
    }
    Item {
        id: picture
        width: parent.width
        height: width * 9 / 16
        clip: true
        Canvas {
            anchors.fill: parent
            visible: !tile.entry.background
            onPaint: {
                const ctx = getContext("2d")
                ctx.fillStyle = "#2A2A2A"
                ctx.fillRect(0, 0, width, height)
                const s = width / 24
                ctx.fillStyle = "#1E1E1E"
                for (let r = 0; r * s < height; ++r)
                    for (let c = r % 2; c * s < width; c += 2)
                        ctx.fillRect(c * s, r * s, s, s)
            }
        }
        TemplateThumbnail {
            objectName: "thumbnail:" + tile.entry.id
            anchors.fill: parent
            scene: tile.entry.scene
            key: "annonces"
            dir: tile.thumbnails
        }
        Rectangle {
            visible: tile.entry.onScreen
            anchors { left: parent.left; top: parent.top; margins: 6 }
            radius: 4
            color: tile.red
            implicitWidth: badge.implicitWidth + 10
            implicitHeight: badge.implicitHeight + 4
            Text { id: badge; anchors.centerIn: parent; color: "white"; font.bold: true; font.pixelSize: 10; text: tile.app.tr("À L'ÉCRAN", tile.app.textRevision) }
        }
        GlyphIcon {
            visible: tile.entry.animated
            anchors { right: parent.right; bottom: parent.bottom; margins: 6 }
            glyph: "\ue6a2"
            size: 14
            color: "white"
        }
    }
    Rectangle {
        id: caption
        anchors.top: picture.bottom
        width: parent.width
        height: 26
        color: tile.entry.onScreen ? tile.red
             : tile.entry.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.85) : "#5E5E5E"
        Row {
            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
            spacing: 6
            Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; font.bold: true; font.pixelSize: 12; color: "#CFE3FF"; text: tile.entry.number }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 30
                elide: Text.ElideRight
                font.pixelSize: 12
                color: "white"
                textFormat: Text.PlainText
                text: tile.entry.name
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.width: tile.entry.onScreen || tile.entry.selected ? 2.5 : 1
        border.color: tile.frameColor
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    PressTap {
        anchors.fill: parent
        onTapped: tile.tapped()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => tile.menuAsked(point.position.x, point.position.y)
    }
}
