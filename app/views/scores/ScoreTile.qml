import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// One score of the list: its number badge, title, details line, tags and change time, then its buttons ("Restaurer"
// and the red bin in the trash; the linked song, "Dupliquer" and the bin otherwise). In the active view a click
// opens the score and a secondary press opens its menu at the pointer; in the trash only the buttons answer.
Rectangle {
    id: tile
    objectName: "scoreTile"
    property var app
    property var page
    required property int index
    required property string scoreId
    required property string number
    required property string title
    required property string details
    required property string tags
    required property string modified
    required property string songbook
    required property string songGuid
    required property bool linked
    readonly property bool trash: page ? page.trash : false
    readonly property bool selected: page ? page.selectedId === scoreId : false
    signal pressedTile(int row, var mouse)
    signal menuAsked(string scoreId, real x, real y)
    function t(text) { return tile.app.tr(text, tile.app.textRevision) }

    implicitHeight: body.implicitHeight + 24
    radius: 12
    color: Theme.surface
    border.width: selected ? 1.5 : 0
    border.color: selected ? Theme.accent : "transparent"
    Behavior on border.width { enabled: Theme.animationsEnabled; NumberAnimation { duration: 200 } }
    Behavior on border.color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }

    MouseArea {
        anchors.fill: parent
        enabled: !tile.trash
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                tile.pressedTile(tile.index, mouse)
                tile.menuAsked(tile.scoreId, mouse.x, mouse.y)
            }
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton) {
                tile.pressedTile(tile.index, mouse)
                tile.page.open(tile.scoreId)
            }
        }
    }

    RowLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top
                  leftMargin: 14; rightMargin: 10; topMargin: 12 }
        spacing: 0
        Rectangle {
            objectName: "scoreNumber"
            Layout.preferredWidth: 52
            Layout.preferredHeight: 36
            Layout.alignment: Qt.AlignVCenter
            radius: 8
            readonly property bool empty: tile.number === ""
            color: empty ? "transparent" : Theme.accentSoft
            border.width: empty ? 1 : 0
            border.color: Theme.border
            Text {
                anchors.fill: parent
                anchors.margins: 4
                text: parent.empty ? "—" : tile.number
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
                color: parent.empty ? Theme.muted : Theme.accent
            }
        }
        Item { implicitWidth: 14 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "scoreTitle"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: 600
                color: Theme.text
            }
            Text {
                objectName: "scoreDetails"
                Layout.fillWidth: true
                text: tile.details
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: tile.page ? tile.page.detailsFamily : "monospace"
                font.pixelSize: 12
                color: Theme.muted
            }
            Text {
                objectName: "scoreTags"
                visible: tile.tags !== ""
                Layout.fillWidth: true
                text: tile.tags
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.muted
            }
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 8
            text: tile.modified
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.muted
        }
        Item { implicitWidth: 10 }
        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Button {
                objectName: "restoreScore"
                visible: tile.trash
                flat: true
                text: tile.t("Restaurer")
                onClicked: tile.page.restore(tile.scoreId)
            }
            ToolIconButton {
                objectName: "deleteScore"
                visible: tile.trash
                glyph: Glyphs.trash
                tooltip: tile.t("Supprimer définitivement")
                contentItem: GlyphIcon { glyph: Glyphs.trash; size: 18; color: Theme.error }
                onClicked: tile.page.deleteForever(tile.scoreId)
            }
            // Made only for a linked score: each button follows the songbook's songs.
            Loader {
                active: !tile.trash && tile.linked
                visible: active && item && item.shown
                sourceComponent: LinkedSongButton {
                    app: tile.app
                    songbook: tile.songbook
                    songGuid: tile.songGuid
                }
            }
            ToolIconButton {
                objectName: "duplicateScore"
                visible: !tile.trash
                glyph: Glyphs.copy
                tooltip: tile.t("Dupliquer")
                onClicked: tile.page.duplicate(tile.scoreId)
            }
            ToolIconButton {
                objectName: "trashScore"
                visible: !tile.trash
                glyph: Glyphs.trash
                tooltip: tile.t("Mettre à la corbeille")
                onClicked: tile.page.moveToTrash(tile.scoreId)
            }
        }
    }
}
