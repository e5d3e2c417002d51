import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The context menu of a score tile, opened at the pointer; its entries and their actions are the page model's.
// "Ajouter à un nouvel agenda…" asks for the choir agenda's title first.
Item {
    id: host
    property var app
    property var page
    property string scoreId
    property var entries: []

    function ask(scoreId, item, x, y) {
        const entries = host.page.menuEntries(scoreId)
        if (entries.length === 0)
            return
        host.scoreId = scoreId
        host.entries = entries
        popup.popup(item, x, y)
    }
    function run(action) {
        if (action === "newAgenda")
            agendaDialog.askFor(host.scoreId)
        else
            host.page.runMenu(host.scoreId, action)
    }

    SorelMenu {
        id: popup
        objectName: "scoreMenu"
        Instantiator {
            model: host.entries
            onObjectAdded: (index, object) => popup.insertItem(index, object)
            onObjectRemoved: (index, object) => popup.removeItem(object)
            SorelMenuItem {
                objectName: "scoreMenu:" + modelData.action
                divider: modelData.action === "divider"
                glyph: modelData.glyph ? Glyphs[modelData.glyph] : ""
                text: modelData.label
                onTriggered: host.run(modelData.action)
            }
        }
    }

    NewAgendaDialog {
        id: agendaDialog
        objectName: "newScoreAgendaDialog"
        property string scoreId
        parent: Overlay.overlay
        app: host.app
        offered: ["chorale"]
        create: (title, kind) => host.page.addToNewAgenda(agendaDialog.scoreId, title)
        function askFor(scoreId) {
            agendaDialog.scoreId = scoreId
            agendaDialog.ask("chorale", null)
        }
    }
}
