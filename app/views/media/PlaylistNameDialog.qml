import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The name of a playlist: `ask(title, initial, done)` opens it; `done` receives the text as typed (the
// playlists trim it, a blank one naming the list "Liste") on "OK" or Enter, and is not called on "Annuler" or a
// dismissal.
SorelDialog {
    id: dialog
    objectName: "playlistNameDialog"
    property var app
    property var done: null

    function ask(title, initial, callback) {
        dialog.title = dialog.app.tr(title, dialog.app.textRevision)
        nameField.text = initial || ""
        done = callback || null
        open()
        nameField.forceActiveFocus()
    }
    function confirm(text) {
        const callback = done
        done = null
        close()
        if (callback)
            callback(text)
    }

    modal: true
    width: 380
    anchors.centerIn: Overlay.overlay
    onClosed: {
        nameField.focus = false
        done = null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        TextField {
            id: nameField
            objectName: "playlistName"
            Layout.fillWidth: true
            placeholderText: dialog.app.tr("Nom de la liste", dialog.app.textRevision)
            onAccepted: dialog.confirm(text)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "playlistNameCancel"
                flat: true
                text: dialog.app.tr("Annuler", dialog.app.textRevision)
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "playlistNameOk"
                text: dialog.app.tr("OK", dialog.app.textRevision)
                onClicked: dialog.confirm(nameField.text)
            }
        }
    }
}
