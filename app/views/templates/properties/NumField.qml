import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A labelled numeric field of the panel: the value (whole, or with one decimal), empty with the hint "—" when the
// chosen elements differ. Enter or leaving the field submits what was typed, read with either decimal mark and
// clamped to [minimum, maximum]; text that is no number is refused: the outline turns to the error colour with
// "Nombre invalide" and nothing is stored, and the value shows again at the next rebuild.
ColumnLayout {
    id: field
    property var panel
    property string key
    property string label
    property real minimum: -1e9
    property real maximum: 1e9
    readonly property var model: panel.model
    readonly property bool mixed: model.revision >= 0 && model.mixed(key)
    property bool dirty: false
    property bool refused: false

    objectName: "field:" + key
    Layout.fillWidth: true
    Layout.preferredWidth: 60
    spacing: 2

    function refill() {
        if (input.activeFocus && dirty)
            return
        const shown = model.fieldText(key)
        if (input.text !== shown)
            input.text = shown
        dirty = false
        refused = false
    }
    function submit() {
        if (!dirty)
            return
        dirty = false
        refused = !model.submit(key, input.text, minimum, maximum)
    }
    Component.onCompleted: refill()
    Connections {
        target: field.model
        function onChanged() { field.refill() }
    }

    Text {
        text: field.panel.t(field.label)
        font.pixelSize: 12
        color: Theme.muted
    }
    TextField {
        id: input
        objectName: "numInput"
        Layout.fillWidth: true
        implicitHeight: 30
        font.pixelSize: 13
        placeholderText: field.mixed ? "—" : ""
        validator: RegularExpressionValidator { regularExpression: /[-0-9.,]*/ }
        onTextEdited: { field.dirty = true; field.refused = false }
        onAccepted: field.submit()
        onActiveFocusChanged: if (!activeFocus) field.submit()
        background: Rectangle {
            objectName: "numOutline"
            radius: 6
            color: Theme.panel
            border.width: field.refused || input.activeFocus ? 2 : 1
            border.color: field.refused ? Theme.error : input.activeFocus ? Theme.accent : Theme.border
        }
        HoverHandler { id: hover; enabled: field.refused }
        PlainToolTip {
            objectName: "numError"
            visible: field.refused && (hover.hovered || input.activeFocus)
            text: field.panel.t("Nombre invalide")
        }
    }
}
