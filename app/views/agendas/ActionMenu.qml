import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A context menu of the agenda pages: entries {label, action, glyph, enabled} or {divider: true}, 38 pixels
// high, opened at a point of the window with a short ease-out; choosing an entry hands its action to `chosen`.
SorelMenu {
    id: menu
    objectName: "actionMenu"
    property var entries: []
    signal chosen(string action)

    function showAt(item, x, y, list) {
        entries = list
        popup(item, x, y)
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }

    Instantiator {
        model: menu.entries
        delegate: SorelMenuItem {
            id: item
            divider: modelData.divider === true
            objectName: divider ? "" : "menuEntry:" + modelData.action
            implicitHeight: divider ? 9 : 38
            enabled: !divider && modelData.enabled !== false
            contentItem: Item {
                implicitWidth: 240
                Rectangle {
                    visible: item.divider
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                    height: 1
                    color: Theme.border
                }
                Row {
                    visible: !item.divider
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    opacity: item.enabled ? 1 : 0.4
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: modelData.glyph || "\ue1fe"
                        size: 18
                        filled: modelData.bold === true
                        color: Theme.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 200
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.text
                        text: modelData.label || ""
                    }
                }
            }
            onTriggered: if (!divider) menu.chosen(modelData.action)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
