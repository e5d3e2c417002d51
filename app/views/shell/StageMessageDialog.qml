import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// "Message pour la scène": the text shown on the stage outputs. "Retirer" (only while a message is shown) and
// "Afficher" with an empty field remove it; "Annuler" leaves it as it is. Without a stage output "Afficher" waits
// and the dialog says where to add one.
SorelDialog {
    id: dialog
    objectName: "stageMessageDialog"
    property var app
    property string current: ""
    property bool stageOutput: true
    modal: true
    anchors.centerIn: parent
    title: app.tr("Message pour la scène", app.textRevision)
    closePolicy: Popup.CloseOnEscape

    function ask(message, hasStage) {
        current = message
        stageOutput = hasStage !== false
        field.text = message
        open()
        field.forceActiveFocus()
    }

    Column {
        spacing: 10
        TextArea {
            id: field
            objectName: "stageMessageField"
            width: 420
            // Up to three lines.
            height: Math.min(implicitHeight, font.pixelSize * 4.5 + topPadding + bottomPadding)
            wrapMode: TextArea.Wrap
            placeholderText: dialog.app.tr("Ex. : Encore 5 minutes", dialog.app.textRevision)
        }
        Label {
            objectName: "noStageOutput"
            visible: !dialog.stageOutput
            width: 420
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.text
            text: dialog.app.tr("Aucun écran de scène : ajoutez-en un dans Écrans", dialog.app.textRevision)
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "removeStageMessage"
            visible: dialog.current !== ""
            text: dialog.app.tr("Retirer", dialog.app.textRevision)
            flat: true
            onClicked: { dialog.app.actions.setStageMessage(""); dialog.close() }
        }
        Button {
            text: dialog.app.tr("Annuler", dialog.app.textRevision)
            flat: true
            onClicked: dialog.close()
        }
        PrimaryButton {
            objectName: "showStageMessage"
            text: dialog.app.tr("Afficher", dialog.app.textRevision)
            enabled: dialog.stageOutput
            onClicked: { dialog.app.actions.setStageMessage(field.text); dialog.close() }
        }
    }
}
