import QtQuick
import QtQuick.Controls

// The ribbon's borderless one-line field: the value, a hint, no border and no fill, size 13 unless a font is given.
// Every edit hands the whole text to `edited`. A new value replaces the text only while the field has no focus, so
// an autosave or an undo never overwrites what is being typed; once the focus leaves, the value shows again.
TextField {
    id: field

    property string value
    property string hint
    property real fieldWidth: 120
    // The change handler, called with the whole text after each edit.
    signal edited(string text)

    width: fieldWidth
    placeholderText: hint
    text: value
    padding: 2
    leftPadding: 2
    rightPadding: 2
    font.pixelSize: 13
    selectByMouse: true
    background: null

    onTextEdited: field.edited(field.text)
    onValueChanged: if (!field.activeFocus && field.text !== field.value) field.text = field.value
    onActiveFocusChanged: if (!field.activeFocus && field.text !== field.value) field.text = field.value
}
