import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The agenda written as free text: one paragraph per item, a blank line between two items, with the style bar
// over the text.
ColumnLayout {
    id: textView
    objectName: "agendaTextView"
    property var app
    property var model
    spacing: 8

    MarkupStyleBar {
        Layout.fillWidth: true
        controller: textView.model.textController
        onStyleChanged: textView.model.textStyled()
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 10
        color: "transparent"
        border.color: Theme.border
        ScrollView {
            anchors { fill: parent; margins: 8 }
            TextArea {
                id: area
                objectName: "agendaText"
                wrapMode: TextEdit.Wrap
                background: Item {}
                font.pointSize: 17
                textFormat: TextEdit.PlainText
                placeholderText: textView.app.tr("Jean 3:16-18 (Louis Segond)\n\nPremier chant…\n\n(une ligne vide sépare deux éléments)",
                                                 textView.app.textRevision)
                // Filled from the editor's state, and again when that state changes elsewhere.
                Component.onCompleted: { text = textView.model.editorText; cursorPosition = length }
                Connections {
                    target: textView.model
                    function onEditorTextChanged() {
                        if (area.text === textView.model.editorText)
                            return
                        const caret = area.cursorPosition
                        area.text = textView.model.editorText
                        area.cursorPosition = Math.min(caret, area.length)
                    }
                }
                onTextChanged: if (text !== textView.model.editorText) textView.model.editText(text, cursorPosition)
                onSelectionStartChanged: textView.model.selectText(selectionStart, selectionEnd)
                onSelectionEndChanged: textView.model.selectText(selectionStart, selectionEnd)
                onCursorPositionChanged: if (selectionStart === selectionEnd) textView.model.selectText(cursorPosition, cursorPosition)
                onActiveFocusChanged: textView.model.setTextFocused(activeFocus)
            }
        }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: Theme.muted
        textFormat: Text.PlainText
        text: textView.app.tr("Une ligne vide sépare deux éléments ; chaque élément est une diapositive. Un élément modifié à la main n'est plus complété automatiquement.", textView.app.textRevision)
    }
}
