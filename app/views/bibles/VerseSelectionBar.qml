import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The bar under the chapter while verses are selected: highlight with a category, remove the highlights, write
// or read the note of the first selected verse, copy, and leave the selection.
Rectangle {
    id: bar
    objectName: "verseSelectionBar"
    property var app
    property var model
    signal noteAsked()
    readonly property bool compact: width < 720
    function run(name) {
        if (name === "noteAction")
            noteAsked()
        else
            model.copySelection()
    }
    height: 56
    color: Theme.surface
    border.color: Theme.border

    Row {
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 10
        Text {
            objectName: "selectionLabel"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            color: Theme.text
            text: bar.model.selectionLabel
        }
        Flickable {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(dots.width, Math.max(80, bar.width - 520))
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
                        objectName: "highlight:" + modelData.guid
                        width: 30
                        height: 36
                        hoverEnabled: true
                        Accessible.name: bar.app.tr("Surligner : {nom}", bar.app.textRevision, { nom: modelData.name })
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
                    objectName: "removeHighlight"
                    glyph: Glyphs.clear
                    tooltip: bar.app.tr("Retirer le surlignage", bar.app.textRevision)
                    onClicked: bar.model.removeHighlight()
                }
            }
        }
    }
    Row {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 4
        Repeater {
            model: [
                { name: "noteAction", glyph: "\ue34c", label: bar.model.selectionHasNote ? "Voir la note" : "Note" },
                { name: "copyAction", glyph: "\ue1ca", label: "Copier" }
            ]
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: bar.compact ? iconAction : textAction
                readonly property var action: modelData
            }
        }
        ToolIconButton {
            objectName: "clearSelection"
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
