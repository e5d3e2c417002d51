import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The header button of the song's linked scores: nothing without one, the score itself with one, a menu with a
// badge counting them with several.
Item {
    id: root
    objectName: "linkedScoreButton"
    property var app
    property var links
    readonly property int count: links ? links.count : 0

    function tr(text, values) { return root.app.tr(text, root.app.textRevision, values || {}) }

    implicitWidth: count > 0 ? button.implicitWidth : 0
    implicitHeight: count > 0 ? button.implicitHeight : 0
    visible: count > 0

    ToolIconButton {
        id: button
        glyph: Glyphs.musicNotes
        tooltip: root.count === 1 ? root.tr("Ouvrir la partition liée")
                                  : root.tr("{n} partitions liées", { n: root.count })
        onClicked: {
            if (root.count === 1)
                root.links.open(root.links.rows[0].id)
            else if (menu.visible)
                menu.close()
            else
                menu.popup(button, 0, button.height)
        }
        Rectangle {
            objectName: "linkedScoreBadge"
            visible: root.count > 1
            anchors { right: parent.right; top: parent.top; rightMargin: -2; topMargin: -2 }
            width: Math.max(16, badgeText.implicitWidth + 8)
            height: 16
            radius: 8
            color: Theme.accent
            Text {
                id: badgeText
                objectName: "linkedScoreBadgeText"
                anchors.centerIn: parent
                text: String(root.count)
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: 700
            }
        }
    }

    SorelMenu {
        id: menu
        Repeater {
            model: root.links && root.count > 1 ? root.links.rows : []
            SorelMenuItem {
                objectName: "linkedScoreEntry:" + modelData.id
                text: modelData.title
                hint: modelData.detail
                onTriggered: root.links.open(modelData.id)
            }
        }
    }
}
