import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A new songbook: its name and an optional abbreviation. A blank name creates nothing.
Dialog {
    id: dialog
    objectName: "newSongbookDialog"
    property var app
    property var songbooks
    modal: true
    width: 380
    anchors.centerIn: Overlay.overlay
    title: app.tr("Nouveau recueil", app.textRevision)

    function tr(text) { return dialog.app.tr(text, dialog.app.textRevision) }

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
            onAccepted: dialog.accept()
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
        Button {
            objectName: "newSongbookCreate"
            highlighted: true
            text: dialog.tr("Créer")
            onClicked: dialog.accept()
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
