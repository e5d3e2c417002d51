import QtQuick
import LaSorel
import LaSorel.Ui

// The square picture of a speaker: the portrait, cropped to the square, else the initials on the accent colour
// (the soft accent when not selected), else a person icon. While a new portrait decodes the previous one stays.
Item {
    id: badge
    // {name, initials, portrait} or an empty map.
    property var speaker: ({})
    property bool selected: false
    readonly property bool known: speaker !== undefined && speaker !== null && speaker.name !== undefined
    readonly property string portrait: known && speaker.portrait ? speaker.portrait : ""
    readonly property string initials: known ? speaker.initials : ""
    // What the square shows: "portrait", "initials" or "person".
    readonly property string shows: !known ? "person" : shown.visible ? "portrait" : "initials"

    width: 40
    height: 40

    Rectangle {
        id: square
        anchors.fill: parent
        radius: 8
        color: badge.selected ? Theme.accent : Theme.accentSoft
        clip: true
        Text {
            objectName: "badgeInitials"
            anchors.centerIn: parent
            visible: badge.known && !shown.visible
            text: badge.initials
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
            color: badge.selected ? "white" : Theme.text
        }
        GlyphIcon {
            objectName: "badgePerson"
            anchors.centerIn: parent
            visible: !badge.known
            glyph: Glyphs.user
            size: 20
            color: badge.selected ? "white" : Theme.text
        }
        // The shown portrait changes only once the next one is ready.
        RoundedCorners {
            anchors.fill: parent
            radius: shown.visible ? square.radius : 0
            Image {
                id: shown
                objectName: "badgePortrait"
                anchors.fill: parent
                visible: status === Image.Ready && badge.portrait !== ""
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(80, 80)
                smooth: true
            }
        }
        Image {
            id: next
            visible: false
            source: badge.portrait
            sourceSize: Qt.size(80, 80)
            asynchronous: true
            onStatusChanged: if (status === Image.Ready) shown.source = source
        }
    }
}
