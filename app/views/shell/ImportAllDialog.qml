import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// "Tout importer ?": shown while the main window's import confirmation asks; only "Importer" answers yes.
SorelDialog {
    id: dialog
    objectName: "importAllDialog"
    property var app
    property var confirmation
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision, {}) }
    anchors.centerIn: parent
    modal: true
    visible: !!confirmation && confirmation.asking
    title: t("Tout importer ?")
    Label {
        width: 420
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.t("Les agendas, modèles, looks, réglages, annotations, annonces, Bibles, cantiques et médias listés dans ce fichier sont repris. Ceux qui portent le même identifiant sont remplacés.")
    }
    footer: DialogButtonBox {
        Button { objectName: "importAllCancel"; text: dialog.t("Annuler"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        PrimaryButton { objectName: "importAllConfirm"; text: dialog.t("Importer")
                 DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
    }
    onAccepted: if (confirmation) confirmation.answer(true)
    onRejected: if (confirmation) confirmation.answer(false)
    onClosed: if (confirmation && confirmation.asking) confirmation.answer(false)
}
