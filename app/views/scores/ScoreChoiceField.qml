import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A labelled drop-down over fixed French values with the empty choice "—" first. A value that is not among the
// choices is offered as one more item, so it stays visible and selected. The items show translated texts; what
// `chosen` reports is the French value, the empty text for "—". The owner rebuilds the field with the new value.
ColumnLayout {
    id: field
    property var app
    property string label
    property string value
    property var choices: []
    signal chosen(string value)

    readonly property var dialogs: app ? app.scoreDialogs() : null
    readonly property var values: dialogs ? dialogs.choiceValues(value, choices) : [""]
    function tr(text) { return field.app ? field.app.tr(text, field.app.textRevision) : text }

    spacing: 4
    Label {
        text: field.tr(field.label)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        Layout.fillWidth: true
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    PlainComboBox {
        objectName: "choice:" + field.label
        Layout.fillWidth: true
        model: field.values.map(v => v === "" ? "—" : field.tr(v))
        currentIndex: Math.max(0, field.values.indexOf(field.value.trim()))
        onActivated: (index) => field.chosen(index >= 0 ? field.values[index] : "")
    }
}
