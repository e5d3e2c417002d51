import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The bar under the text while sentences are selected: the count, highlight with a category, remove the
// highlights, the note of the first selected sentence, copy, listen from there, and leave the selection. Below
// 720 px its actions are icons with their labels as tooltips.
Rectangle {
    id: bar
    objectName: "readerSelectionBar"
    property var app
    property var model
    signal noteAsked()
    readonly property bool compact: width < 720
    function run(name) {
        if (name === "noteAction")
            noteAsked()
        else if (name === "copyAction")
            model.copySelection()
        else if (name === "listenAction")
            model.listenFromSelection()
    }
    implicitHeight: 56
    radius: 12
    color: Theme.surface
    border.color: Theme.border

    Text {
        id: count
        objectName: "readerSelectionCount"
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        font.weight: Font.DemiBold
        color: Theme.text
        text: bar.app.tr("{n} phrase(s)", bar.app.textRevision, { n: bar.model.selectionCount })
    }
    Flickable {
        anchors { left: count.right; leftMargin: bar.compact ? 8 : 16; right: actions.left; rightMargin: 8
                  verticalCenter: parent.verticalCenter }
        height: 36
        contentWidth: dots.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        Row {
            id: dots
            spacing: 6
            Repeater {
                model: bar.model.categories
                AbstractButton {
                    id: dot
                    objectName: "readerHighlight:" + modelData.guid
                    width: 30
                    height: 36
                    hoverEnabled: true
                    Accessible.name: bar.app.tr("Surligner : {categorie}", bar.app.textRevision, { categorie: modelData.name })
                    // Category names are the user's: drawn as plain text.
                    PlainToolTip { visible: dot.hovered; text: dot.Accessible.name }
                    contentItem: Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        anchors.centerIn: parent
                        color: modelData.color
                    }
                    onClicked: bar.model.highlightSelection(modelData.guid)
                }
            }
            ToolIconButton {
                objectName: "readerRemoveHighlight"
                glyph: Glyphs.clear
                tooltip: bar.app.tr("Retirer le surlignage", bar.app.textRevision)
                onClicked: bar.model.removeHighlight()
            }
        }
    }
    Row {
        id: actions
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 4
        Repeater {
            model: [
                { name: "noteAction", glyph: "\ue34c", label: bar.model.selectionHasNote ? "Voir la note" : "Note" },
                { name: "copyAction", glyph: "\ue1ca", label: "Copier" }
            ].concat(bar.model.hasAudio ? [{ name: "listenAction", glyph: "\ue037", label: "Écouter d'ici" }] : [])
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: bar.compact ? iconAction : textAction
                readonly property var action: modelData
            }
        }
        ToolIconButton {
            objectName: "readerClearSelection"
            glyph: Glyphs.clear
            tooltip: bar.app.tr("Annuler la sélection (Échap)", bar.app.textRevision)
            onClicked: bar.model.clearSelection()
        }
    }
    Component {
        id: iconAction
        ToolIconButton {
            objectName: parent.action.name
            glyph: parent.action.glyph
            tooltip: bar.app.tr(parent.action.label, bar.app.textRevision)
            onClicked: bar.run(parent.action.name)
        }
    }
    Component {
        id: textAction
        Button {
            objectName: parent.action.name
            flat: true
            text: bar.app.tr(parent.action.label, bar.app.textRevision)
            onClicked: bar.run(parent.action.name)
        }
    }
}
