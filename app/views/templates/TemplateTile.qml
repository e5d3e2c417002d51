import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// A template of the list: its still thumbnail on the projection's dark blue (or the checkerboard when it has no
// background) and its name, on the selection colour when it is the open one. A tap opens it; the three dots or
// a right click open its menu.
Rectangle {
    id: tile
    objectName: "tile:" + tile.entry.id
    property var entry
    property string thumbnails
    signal tapped()
    signal menuAsked(real x, real y)

    radius: 12
    color: tile.entry.selected ? Theme.accentSoft : "transparent"
    Behavior on color { ColorAnimation { duration: 200 } }
    implicitHeight: picture.height + caption.height + 16

    TapHandler { onTapped: tile.tapped() }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            const p = tile.mapToItem(null, point.position.x, point.position.y)
            tile.menuAsked(p.x, p.y)
        }
    }
    Rectangle {
        id: picture
        x: 6
        y: 6
        width: parent.width - 12
        height: width * 9 / 16
        radius: 6
        clip: true
        color: "#0B1B2E"
        Checkerboard {
            anchors.fill: parent
            visible: !tile.entry.background
            paints: visible
        }
        TemplateThumbnail {
            objectName: "thumbnail:" + tile.entry.id
            anchors.fill: parent
            scene: tile.entry.scene
            key: tile.entry.key
            dir: tile.thumbnails
        }
    }
    Item {
        id: caption
        anchors { left: picture.left; right: picture.right; top: picture.bottom; topMargin: 4 }
        height: 26
        Text {
            anchors { left: parent.left; right: more.left; verticalCenter: parent.verticalCenter }
            text: tile.entry.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: tile.entry.selected ? Font.DemiBold : Font.Normal
            color: Theme.text
        }
        MoreButton {
            id: more
            objectName: "tileMore:" + tile.entry.id
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            onClicked: {
                const p = mapToItem(null, width / 2, height / 2)
                tile.menuAsked(p.x, p.y)
            }
        }
    }
}
