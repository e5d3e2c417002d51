import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// Where the songs of the chosen files go: into the open book, or into a new one named in the field.
SorelDialog {
    id: dialog
    objectName: "importTargetDialog"
    property var app
    property var songbooks
    property var files: []
    readonly property var manage: songbooks ? songbooks.manage : null
    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    title: app.tr("Importer {n} fichier(s)", app.textRevision, { n: files.length })

    function tr(text, values) { return dialog.app.tr(text, dialog.app.textRevision, values || {}) }

    onAboutToShow: nameField.text = manage.importName(files)
    contentItem: ColumnLayout {
        spacing: 10
        Text {
            text: dialog.tr("Où ajouter les chants ?")
            textFormat: Text.PlainText
            color: dialog.palette.windowText
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Button {
            objectName: "importIntoOpen"
            Layout.fillWidth: true
            text: dialog.tr("Dans « {nom} »", { nom: dialog.manage.openName })
            onClicked: {
                dialog.manage.importNow(dialog.files)
                dialog.close()
            }
        }
        TextField {
            id: nameField
            objectName: "importNewName"
            Layout.fillWidth: true
            placeholderText: dialog.tr("Nom du nouveau recueil")
        }
        PrimaryButton {
            objectName: "importIntoNew"
            Layout.fillWidth: true
            text: dialog.tr("Dans un nouveau recueil")
            onClicked: {
                dialog.manage.importIntoNew(dialog.files, nameField.text)
                dialog.close()
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            flat: true
            text: dialog.tr("Annuler")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
