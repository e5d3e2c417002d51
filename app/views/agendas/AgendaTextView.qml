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
        fontFamilies: textView.app.fontFamilies()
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
                // Set while the editor's text is put into the field, so that it is not taken for typing.
                property bool loading: false
                // Until the editor's text is first in the field, the field's changes are its own set-up (the
                // styler taking the document redraws it, which the field reports as a change of its text).
                property bool ready: false
                wrapMode: TextEdit.Wrap
                background: Item {}
                font.pointSize: 17
                color: Theme.text
                textFormat: TextEdit.PlainText
                placeholderText: textView.app.tr("Jean 3:16-18 (Louis Segond)\n\nPremier chant…\n\n(une ligne vide sépare deux éléments)",
                                                 textView.app.textRevision)
                // Filled from the editor's state, and again only when the editor loads the agenda anew: the
                // editor's other changes (a caret move, a style, the text the field itself typed) and the styler's
                // redrawing are never written back over what is being typed.
                // The field and the editor hold the same text: a caret or selection move is the user's own.
                function inStep() { return text === textView.model.editorText }
                function pull() {
                    if (text === textView.model.editorText)
                        return
                    const caret = cursorPosition
                    loading = true
                    text = textView.model.editorText
                    cursorPosition = Math.min(caret, length)
                    loading = false
                }
                Component.onCompleted: {
                    loading = true
                    text = textView.model.editorText
                    cursorPosition = length
                    loading = false
                    ready = true
                }
                Connections {
                    target: textView.model
                    function onTextLoaded() { area.pull() }
                }
                onTextChanged: if (ready && !loading && !inStep()) textView.model.editText(text, cursorPosition)
                onSelectionStartChanged: if (ready && !loading && inStep()) textView.model.selectText(selectionStart, selectionEnd)
                onSelectionEndChanged: if (ready && !loading && inStep()) textView.model.selectText(selectionStart, selectionEnd)
                onCursorPositionChanged: if (ready && !loading && inStep() && selectionStart === selectionEnd) textView.model.selectText(cursorPosition, cursorPosition)
                SongTextStyler {
                    document: area.textDocument
                    controller: textView.model.textController
                    // Relative sizes are pixels of the field's 17-point type (96 pixels to the inch).
                    baseSize: area.font.pointSize * 96 / 72
                }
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
