import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The context menu of a verse: project, add to an agenda (a new one too), copy; the entries come from the page's
// state.
Menu {
    id: menu
    objectName: "verseMenu"
    property var app
    property var model
    property int verse: 0
    property var entries: []
    // "Ajouter à un nouvel agenda…": the page asks for the new agenda, then adds the verses to it.
    signal newAgendaAsked(int verse)

    function ask(verse, item, x, y) {
        menu.verse = verse
        menu.entries = model.menuEntries(verse)
        menu.popup(item, x, y)
    }

    Instantiator {
        model: menu.entries
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        MenuItem {
            objectName: "verseMenu:" + modelData.action
            readonly property bool divider: modelData.action === "divider"
            enabled: !divider
            height: divider ? 9 : implicitHeight
            text: modelData.label
            contentItem: Item {
                implicitHeight: label.implicitHeight
                Text {
                    id: label
                    visible: !divider
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    textFormat: Text.PlainText
                    color: Theme.text
                }
                Rectangle {
                    visible: divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
            }
            onTriggered: modelData.action === "agenda-new" ? menu.newAgendaAsked(menu.verse)
                                                            : menu.model.runMenu(menu.verse, modelData.action)
        }
    }
}
