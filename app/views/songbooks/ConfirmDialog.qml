import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A question before an action that cannot be undone: "Annuler", then the action, a filled red button when
// `danger` (data that goes for good). Escape or a click outside counts as "Annuler".
SorelDialog {
    id: dialog
    property var app
    property string text
    property string confirmText
    property bool danger: false
    signal confirmed()
    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    contentItem: Text {
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: dialog.palette.windowText
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    // "Annuler" first, the action last.
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        PrimaryButton {
            objectName: "confirmAccept"
            danger: dialog.danger
            text: dialog.confirmText
            onClicked: dialog.accept()
        }
        Button {
            objectName: "confirmCancel"
            flat: true
            text: dialog.app.tr("Annuler", dialog.app.textRevision)
            onClicked: dialog.reject()
        }
    }
    onAccepted: confirmed()
}
