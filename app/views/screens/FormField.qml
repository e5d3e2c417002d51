import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// One row of a form: a 112 px label column (with an optional hint) and the caller's control aligned left.
RowLayout {
    id: field
    property string label
    property string hint
    default property alias control: slot.data
    spacing: 8
    implicitHeight: Math.max(36, slot.implicitHeight)

    RowLayout {
        Layout.preferredWidth: 112
        Layout.maximumWidth: 112
        spacing: 4
        Text {
            textFormat: Text.PlainText
            Layout.maximumWidth: 112 - (hintSign.visible ? 20 : 0)
            text: field.label
            color: Theme.text
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        FormHint { id: hintSign; visible: field.hint !== ""; tip: field.hint }
    }
    Item {
        id: slot
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }
}
