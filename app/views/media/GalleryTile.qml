import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// One image of the gallery: its picture decoded at 480 pixels wide away from the window's thread, "Fond actuel"
// and an accent border while it is the projection background, its name and the removal button.
Item {
    id: tile
    property var app
    property var entry
    property bool current: false
    property string label
    signal tapped()
    signal removeAsked()

    objectName: "tile:" + entry.name
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selected: current

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.surface
        border.width: tile.current ? 3 : 1
        border.color: tile.current ? Theme.accent : Theme.border
    }
    ColumnLayout {
        anchors { fill: parent; margins: tile.current ? 3 : 1 }
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"
            radius: 8
            clip: true
            Image {
                id: picture
                objectName: "picture"
                anchors.fill: parent
                source: tile.entry.source
                sourceSize.width: 480
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
            }
            GlyphIcon {
                objectName: "unreadable"
                anchors.centerIn: parent
                visible: picture.status === Image.Error
                glyph: Glyphs.image
                size: 36
                color: Theme.muted
            }
            Rectangle {
                objectName: "currentBadge"
                visible: tile.current
                anchors { left: parent.left; top: parent.top; margins: 8 }
                width: badgeText.implicitWidth + 14
                height: badgeText.implicitHeight + 6
                radius: height / 2
                color: Theme.accent
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: tile.app.tr("Fond actuel", tile.app.textRevision)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: 600
                    color: "white"
                }
            }
            TapHandler { onTapped: tile.tapped() }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.preferredHeight: 36
            Text {
                Layout.fillWidth: true
                text: tile.entry.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.text
            }
            ToolIconButton {
                objectName: "removeTile"
                size: 30
                glyph: Glyphs.trash
                tooltip: tile.app.tr("Retirer de la médiathèque", tile.app.textRevision)
                onClicked: tile.removeAsked()
            }
        }
    }
}
