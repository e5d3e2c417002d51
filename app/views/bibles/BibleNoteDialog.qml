import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The note on the first selected verse: written, changed, or deleted by "Supprimer" when it exists.
SorelDialog {
    id: dialog
    objectName: "bibleNoteDialog"
    property var app
    property var model
    property bool hadNote: false
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    title: app.tr("Note sur le verset", app.textRevision)

    function ask() {
        hadNote = model.selectionHasNote
        field.text = model.selectionNoteText
        open()
        field.forceActiveFocus()
    }

    ScrollView {
        implicitWidth: 480
        implicitHeight: Math.min(Math.max(field.implicitHeight, 4 * 24 + 16), 8 * 24 + 16)
        TextArea {
            id: field
            objectName: "noteField"
            wrapMode: TextEdit.Wrap
            placeholderText: dialog.app.tr("Votre réflexion…", dialog.app.textRevision)
            color: Theme.text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "noteDelete"
            visible: dialog.hadNote
            flat: true
            text: dialog.app.tr("Supprimer", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: { dialog.close(); dialog.model.closeNote(true, false, "") }
        }
        Button {
            objectName: "noteCancel"
            flat: true
            text: dialog.app.tr("Annuler", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: { dialog.close(); dialog.model.closeNote(false, true, "") }
        }
        PrimaryButton {
            objectName: "noteSave"
            text: dialog.app.tr("Enregistrer", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: { dialog.close(); dialog.model.closeNote(false, false, field.text) }
        }
    }
}
