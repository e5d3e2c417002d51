import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The named text blocks of the agenda, shown on every card, and the title of the continuation cards; folded
// at first.
Rectangle {
    id: panel
    objectName: "agendaBlocksPanel"
    property var app
    property var model
    property bool open: false
    readonly property var agenda: model.agenda
    readonly property var presets: ["Suite {n}", "…", "(suite)", "Suite"]
    implicitHeight: column.implicitHeight + 12
    radius: 10
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            GlyphIcon { glyph: panel.open ? "\ue136" : "\ue13a"; size: 14; color: Theme.muted }
            Text {
                objectName: "blocksTitle"
                Layout.fillWidth: true
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: panel.model.blocksTitle
                MouseArea { anchors.fill: parent; onClicked: panel.open = !panel.open }
            }
            Button {
                objectName: "addBlock"
                flat: true
                text: "+ " + panel.app.tr("Bloc", panel.app.textRevision)
                palette.buttonText: Theme.text
                palette.windowText: Theme.text
                onClicked: { panel.model.addBlock(); panel.open = true }
            }
        }
        Rectangle { visible: panel.open; Layout.fillWidth: true; height: 1; color: Theme.border }
        RowLayout {
            visible: panel.open && panel.agenda.cardKind
            Layout.fillWidth: true
            ColumnLayout {
                TextField {
                    id: suiteField
                    objectName: "suiteField"
                    Layout.preferredWidth: 220
                    placeholderText: panel.app.tr("Titre des cartes suivantes", panel.app.textRevision)
                    text: panel.model.suiteFormat
                    onAccepted: panel.model.setSuiteFormat(text)
                    onActiveFocusChanged: if (!activeFocus && text !== panel.model.suiteFormat) panel.model.setSuiteFormat(text)
                }
                Text { font.pixelSize: 11; color: Theme.muted; text: panel.app.tr("{n} : numéro de la suite", panel.app.textRevision); textFormat: Text.PlainText }
            }
            Repeater {
                model: panel.presets
                Button {
                    checkable: true
                    checked: panel.model.suiteFormat === modelData
                    text: modelData.replace("{n}", "1")
                    onClicked: { suiteField.text = modelData; panel.model.setSuiteFormat(modelData) }
                }
            }
        }
        Repeater {
            model: panel.open ? panel.model.blocks : []
            RowLayout {
                id: blockRow
                objectName: "blockRow:" + index
                required property var modelData
                required property int index
                Layout.fillWidth: true
                function save() { panel.model.saveBlock(index, labelField.text, textField.text) }
                TextField {
                    id: labelField
                    Layout.preferredWidth: 160
                    placeholderText: panel.app.tr("Libellé", panel.app.textRevision)
                    text: blockRow.modelData.name
                    onAccepted: blockRow.save()
                    onActiveFocusChanged: if (!activeFocus) blockRow.save()
                }
                Text {
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Theme.accent
                    textFormat: Text.PlainText
                    text: "agendas." + panel.agenda.kind + "." + panel.model.fieldName(labelField.text)
                }
                TextField {
                    id: textField
                    Layout.fillWidth: true
                    placeholderText: panel.app.tr("Texte", panel.app.textRevision)
                    text: blockRow.modelData.text
                    onAccepted: blockRow.save()
                    onActiveFocusChanged: if (!activeFocus) blockRow.save()
                }
                ToolIconButton {
                    size: 30
                    glyph: "\ue4a6"
                    tooltip: panel.app.tr("Supprimer le bloc", panel.app.textRevision)
                    onClicked: panel.model.removeBlock(blockRow.index)
                }
            }
        }
        Text {
            visible: panel.open
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: Theme.muted
            textFormat: Text.PlainText
            text: panel.app.tr("Chaque bloc s'affiche sur toutes les cartes. Son nom logique est tiré du libellé : liez-le à une zone de texte dans l'éditeur de modèles (case « Lié », tapez « agendas. »).", panel.app.textRevision)
        }
    }
}
