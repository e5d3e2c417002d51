import QtQuick

// The text field over an element edited in place, in the element's font, size, alignment and padding at the
// canvas scale, so the text stays where it is when editing starts and ends. It opens with the whole text
// chosen; each change goes to the working copy; Escape, a press elsewhere or the focus going to another control
// ends the editing. The window losing the keyboard to another one does not: the field has it again on return.
Rectangle {
    id: inline
    objectName: "inlineText"
    property var model
    // The page model's inlineText: place, text and style of the element.
    property var field: ({})
    property bool armed: false

    anchors.fill: parent
    color: "#14FFFFFF"

    TextEdit {
        id: edit
        objectName: "inlineTextField"
        x: inline.field.padding
        width: Math.max(1, inline.width - 2 * inline.field.padding)
        // Placed by the vertical alignment inside the padded box.
        readonly property real room: inline.height - 2 * inline.field.padding - height
        y: inline.field.padding + Math.max(0, room) * (inline.field.vAlign + 1) / 2
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: inline.field.color
        selectionColor: "#7DA3FF"
        font.family: inline.field.font
        font.pixelSize: inline.field.size
        font.weight: inline.field.bold ? 700 : 400
        font.italic: !!inline.field.italic
        font.underline: !!inline.field.underline
        font.strikeout: !!inline.field.strike
        font.letterSpacing: inline.field.letterSpacing
        horizontalAlignment: inline.field.align === "left" ? TextEdit.AlignLeft
                           : inline.field.align === "right" ? TextEdit.AlignRight
                           : inline.field.align === "justify" ? TextEdit.AlignJustify : TextEdit.AlignHCenter
        cursorDelegate: Rectangle { width: 2; color: "#7DA3FF" }

        onTextChanged: if (inline.armed) inline.model.typeText(text)
        onActiveFocusChanged: if (!activeFocus && inline.armed && edit.Window.active) inline.model.stopEditing()
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            inline.model.stopEditing()
        }
        Component.onCompleted: {
            text = inline.field.text
            selectAll()
            // After the first frame: the focus, and from then on its loss ends the editing.
            Qt.callLater(() => {
                edit.forceActiveFocus()
                inline.armed = true
            })
        }
    }
}
