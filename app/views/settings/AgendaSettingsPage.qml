import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The agenda settings: whether projected passages and quotations are noted, and the three formats of the items
// with their placeholders and an example. Every edit applies at once.
Column {
    id: page
    objectName: "agendaSettingsPage"
    property var app
    readonly property var model: app.openPage("agendaSettings")
    spacing: 12

    Text {
        text: page.app.tr("Agenda", page.app.textRevision)
        color: Theme.text
        font.pixelSize: 24
        font.weight: Font.DemiBold
    }
    Rectangle {
        width: parent.width
        height: 56
        radius: 10
        color: Theme.surface
        border.color: Theme.border
        RowLayout {
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            GlyphIcon { glyph: "\ue10a"; size: 20; color: Theme.accent }
            Text {
                Layout.fillWidth: true
                color: Theme.text
                textFormat: Text.PlainText
                text: page.app.tr("Noter les versets et citations projetés", page.app.textRevision)
            }
            SorelSwitch {
                objectName: "recordProjection"
                checked: page.model.recordProjection
                onToggled: page.model.setRecordProjection(checked)
            }
        }
    }
    Repeater {
        // Read once: a card keeps what is typed in it while the page stays open.
        model: page.model.cards
        Rectangle {
            id: card
            objectName: "formatCard:" + modelData.key
            required property var modelData
            width: page.width
            height: cardColumn.implicitHeight + 28
            radius: 10
            color: Theme.surface
            border.color: Theme.border
            property bool touched: false
            function apply(text) {
                example.text = page.model.example(modelData.key, text)
                page.model.setFormat(modelData.key, text)
            }
            ColumnLayout {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16; topMargin: 14 }
                spacing: 8
                Text { font.weight: Font.DemiBold; color: Theme.text; textFormat: Text.PlainText; text: modelData.title }
                RowLayout {
                    Layout.fillWidth: true
                    TextField {
                        id: field
                        objectName: "format:" + modelData.key
                        Layout.fillWidth: true
                        persistentSelection: true
                        placeholderText: page.app.tr("Format", page.app.textRevision)
                        text: modelData.format
                        onTextEdited: card.apply(text)
                        onActiveFocusChanged: if (activeFocus) card.touched = true
                    }
                    Button {
                        objectName: "defaultFormat:" + modelData.key
                        flat: true
                        focusPolicy: Qt.NoFocus
                        text: page.app.tr("Par défaut", page.app.textRevision)
                        palette.buttonText: Theme.text
                        palette.windowText: Theme.text
                        onClicked: { field.text = modelData.defaultFormat; card.apply(field.text) }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: modelData.fields
                        Button {
                            id: fieldChip
                            objectName: "chip:" + card.modelData.key + ":" + modelData.name
                            focusPolicy: Qt.NoFocus
                            font.pixelSize: 12
                            text: "{" + modelData.name + "}"
                            PlainToolTip { visible: fieldChip.hovered; text: modelData.tooltip }
                            onClicked: {
                                const start = card.touched ? field.selectionStart : -1
                                const end = card.touched ? field.selectionEnd : -1
                                const inserted = page.model.insertField(field.text, start, end, modelData.name)
                                field.text = inserted.text
                                field.cursorPosition = inserted.caret
                                card.apply(inserted.text)
                            }
                        }
                    }
                }
                Row {
                    spacing: 4
                    Text { color: Theme.muted; textFormat: Text.PlainText; text: page.app.tr("Exemple : ", page.app.textRevision) }
                    Text {
                        id: example
                        objectName: "example:" + card.modelData.key
                        font.weight: Font.DemiBold
                        color: Theme.text
                        textFormat: Text.PlainText
                        text: page.model.example(card.modelData.key, card.modelData.format)
                    }
                }
            }
        }
    }
}
