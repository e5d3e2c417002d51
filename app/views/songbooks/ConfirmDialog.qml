import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A question before an action that cannot be undone: "Annuler", then the action. Escape or a click outside
// counts as "Annuler".
Dialog {
    id: dialog
    property var app
    property string text
    property string confirmText
    signal confirmed()
    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    contentItem: Text {
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancel"
            flat: true
            text: dialog.app.tr("Annuler", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmAccept"
            highlighted: true
            text: dialog.confirmText
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: confirmed()
}
