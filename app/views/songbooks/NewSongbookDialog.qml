import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A new songbook: its name and an optional abbreviation. "Créer" stays disabled while the name is blank or is
// already a songbook's, and a line under the field says why.
SorelDialog {
    id: dialog
    objectName: "newSongbookDialog"
    property var app
    property var songbooks
    modal: true
    width: 380
    anchors.centerIn: Overlay.overlay
    title: app.tr("Nouveau recueil", app.textRevision)

    function tr(text) { return dialog.app.tr(text, dialog.app.textRevision) }
    readonly property string problem: dialog.songbooks.manage.newSongbookNameProblem(nameField.text)
    function create() {
        if (dialog.problem === "")
            dialog.accept()
    }

    onAboutToShow: {
        nameField.text = ""
        abbreviationField.text = ""
        nameField.forceActiveFocus()
    }
    contentItem: ColumnLayout {
        spacing: 10
        TextField {
            id: nameField
            objectName: "newSongbookName"
            Layout.fillWidth: true
            placeholderText: dialog.tr("Nom du recueil")
            onAccepted: dialog.create()
        }
        Text {
            objectName: "newSongbookProblem"
            Layout.fillWidth: true
            // A blank field only keeps "Créer" disabled; a taken name is said.
            visible: nameField.text.trim() !== "" && dialog.problem !== ""
            text: dialog.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: 12
        }
        TextField {
            id: abbreviationField
            objectName: "newSongbookAbbreviation"
            Layout.fillWidth: true
            placeholderText: dialog.tr("Abréviation (facultative)") + " — " + "CMI"
        }
    }
    // "Annuler" first, the action last.
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        PrimaryButton {
            objectName: "newSongbookCreate"
            enabled: dialog.problem === ""
            text: dialog.tr("Créer")
            onClicked: dialog.create()
        }
        Button {
            objectName: "newSongbookCancel"
            flat: true
            text: dialog.tr("Annuler")
            onClicked: dialog.reject()
        }
    }
    onAccepted: dialog.songbooks.manage.createSongbook(nameField.text, abbreviationField.text)
}
