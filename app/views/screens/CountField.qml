import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A narrow field of digits and its label. Enter or leaving the field submits the text; the caller keeps only
// a new number, clamped. The stored value shows again unless the user is typing.
Row {
    id: count
    property string label
    property int value: 0
    signal submitted(string text)
    spacing: 6

    TextField {
        id: field
        objectName: count.objectName + "_input"
        width: 46
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: 13
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        text: String(count.value)
        onAccepted: { count.submitted(text); text = Qt.binding(() => String(count.value)) }
        onActiveFocusChanged: {
            if (!activeFocus) {
                count.submitted(text)
                text = Qt.binding(() => String(count.value))
            }
        }
    }
    Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: count.label; color: Theme.text; font.pixelSize: 13 }
}
