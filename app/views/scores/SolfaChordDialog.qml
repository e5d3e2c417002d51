import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The chord of the cursor's beat: one field checked against the score model's chord pattern. OK (or Enter) with
// a name that is not a chord shows the message and keeps the dialog open; a blank field removes the chord. The
// result is written once the dialog has closed, as one undo step, and only when it differs from the chord it
// opened with. `editSolfaChord` opens it.
SorelDialog {
    id: dialog
    objectName: "chordDialog"
    property QtObject controller
    property var cell: ({})
    property string openedWith: ""
    property string error: ""
    property var answer: null
    signal done(bool written)

    readonly property SolfaChordEntry entry: SolfaChordEntry { controller: dialog.controller; cell: dialog.cell }
    title: entry.title
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function editSolfaChord(controller, cell) {
        dialog.controller = controller
        dialog.cell = cell
        dialog.openedWith = dialog.entry.current
        dialog.error = ""
        dialog.answer = null
        chordField.text = dialog.openedWith
        dialog.open()
    }
    function validate() {
        dialog.error = dialog.entry.check(chordField.text)
        if (dialog.error !== "")
            return
        dialog.answer = chordField.text.trim()
        dialog.close()
    }

    onOpened: chordField.forceActiveFocus()
    onClosed: {
        const written = dialog.answer !== null && dialog.entry.commit(dialog.answer, dialog.openedWith)
        dialog.answer = null
        dialog.done(written)
    }

    contentItem: ColumnLayout {
        spacing: 6
        TextField {
            id: chordField
            objectName: "chordField"
            Layout.preferredWidth: 320
            placeholderText: dialog.entry.text("G, Am7, D/F#… (vide : aucun)")
            color: Theme.text
            onAccepted: dialog.validate()
        }
        Text {
            objectName: "chordError"
            visible: dialog.error !== ""
            Layout.preferredWidth: 320
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: 12
        }
    }
    footer: DialogButtonBox {
        background: null
        Button {
            text: dialog.entry.text("Annuler")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.close()
        }
        Button {
            objectName: "chordOk"
            text: "OK"
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: dialog.validate()
        }
    }
}
