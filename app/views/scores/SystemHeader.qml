import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The 34-pixel row above a system: the play button, then the chip that tells what the system holds and opens the
// system menu. The chip and the menu come from `ScoreSheet` (the menu is a table of controller operations); the
// chip's text is read again only when the row's view key moves.
Item {
    id: root

    property ScoreSheet sheet
    property int system: 0
    property int viewKey: 0
    readonly property bool current: sheet ? sheet.isCurrent(system, viewKey) : false

    // Makes this system the current one and opens its menu with the table as it stands.
    function openMenu() {
        root.sheet.choose(root.system)
        menu.entries = root.sheet.menu(root.system)
        menu.popup(chip, 0, chip.height + 4)
    }

    objectName: "systemHeader" + system
    implicitWidth: row.implicitWidth
    height: 34

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        ToolIconButton {
            objectName: "playSystem" + root.system
            anchors.verticalCenter: parent.verticalCenter
            glyph: Glyphs.play
            tooltip: root.sheet ? root.sheet.playSystemText : ""
            size: 26
            iconSize: 15
            onClicked: root.sheet.playSystem(root.system)
        }

        Rectangle {
            id: chip
            objectName: "systemChip" + root.system
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(chipText.implicitWidth + 20, Math.max(60, root.width - 32))
            height: 24
            radius: 12
            color: root.current ? "#2B5BCF" : "#1E3A8A"

            Text {
                id: chipText
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: Text.AlignVCenter
                text: root.sheet ? root.sheet.chipText(root.system, root.viewKey) : ""
                textFormat: Text.PlainText
                color: "white"
                // 11.5 in whole pixels.
                font.pixelSize: 12
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.visible ? menu.close() : root.openMenu()
            }
        }
    }

    SystemMenu {
        id: menu
        objectName: "systemMenu" + root.system
        onChosen: action => root.sheet.runMenu(root.system, action)
    }
}
