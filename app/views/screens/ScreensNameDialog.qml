import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The small name dialog of the looks bar: "OK" and Enter give the trimmed text (nothing when it is blank),
// "Annuler" and dismissing give nothing.
SorelDialog {
    id: box
    objectName: "screensNameDialog"
    property var dialog
    property var done: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape

    function ask(title, initial, callback) {
        box.title = title
        field.text = initial
        done = callback
        open()
        field.forceActiveFocus()
        field.selectAll()
    }
    function answer(accepted) {
        const callback = done
        done = null
        const text = field.text.trim()
        close()
        if (callback && accepted && text !== "")
            callback(text)
    }
    onClosed: if (done) answer(false)

    TextField {
        id: field
        objectName: "screensNameField"
        width: 320
        onAccepted: box.answer(true)
    }
    footer: DialogButtonBox {
        Button { text: box.dialog.tr("Annuler"); flat: true; onClicked: box.answer(false) }
        PrimaryButton { objectName: "screensNameOk"; text: box.dialog.tr("OK");onClicked: box.answer(true) }
    }
}
