import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The note on the first selected sentence: written, changed, or deleted by "Supprimer" when it exists. It closes
// with an outcome ("save" with the text, "delete", "cancel"), which the page state turns into the change.
SorelDialog {
    id: dialog
    objectName: "readerNoteDialog"
    property var app
    property var model
    property bool hadNote: false
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    title: app.tr("Note sur la phrase", app.textRevision)

    function ask() {
        hadNote = model.selectionHasNote
        field.text = model.selectionNoteText
        open()
        field.forceActiveFocus()
    }
    function finish(outcome) {
        const text = field.text
        field.text = ""
        close()
        model.closeNote(outcome, text)
    }
    onRejected: finish("cancel")

    ScrollView {
        implicitWidth: 480
        implicitHeight: Math.min(Math.max(field.implicitHeight, 4 * 24 + 16), 8 * 24 + 16)
        TextArea {
            id: field
            objectName: "readerNoteField"
            wrapMode: TextEdit.Wrap
            placeholderText: dialog.app.tr("Votre réflexion…", dialog.app.textRevision)
            color: Theme.text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "readerNoteDelete"
            visible: dialog.hadNote
            flat: true
            text: dialog.app.tr("Supprimer", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: dialog.finish("delete")
        }
        Button {
            objectName: "readerNoteCancel"
            flat: true
            text: dialog.app.tr("Annuler", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.finish("cancel")
        }
        PrimaryButton {
            objectName: "readerNoteSave"
            text: dialog.app.tr("Enregistrer", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.finish("save")
        }
    }
}
