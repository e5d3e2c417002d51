import QtQuick
import QtQuick.Controls
import LaSorel.Ui
import QtQuick.Layouts

// "Taille personnalisée": the NDI stream's width, height and frames per second; "OK" applies them (clamped), any
// other way out changes nothing.
SorelDialog {
    id: box
    objectName: "customSizeDialog"
    property var model
    property var dialog
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: dialog.tr("Taille personnalisée")

    function ask() {
        const texts = model.customSizeTexts()
        widthField.text = texts.width
        heightField.text = texts.height
        fpsField.text = texts.fps
        open()
        widthField.forceActiveFocus()
    }

    GridLayout {
        columns: 3
        columnSpacing: 12
        Label { text: box.dialog.tr("Largeur") }
        Label { text: box.dialog.tr("Hauteur") }
        Label { text: box.dialog.tr("Images/s") }
        TextField { id: widthField; objectName: "customWidth"; Layout.preferredWidth: 90; validator: RegularExpressionValidator { regularExpression: /[0-9]*/ } }
        TextField { id: heightField; objectName: "customHeight"; Layout.preferredWidth: 90; validator: RegularExpressionValidator { regularExpression: /[0-9]*/ } }
        TextField { id: fpsField; objectName: "customFps"; Layout.preferredWidth: 90; validator: RegularExpressionValidator { regularExpression: /[0-9]*/ } }
    }
    footer: DialogButtonBox {
        Button { text: box.dialog.tr("Annuler"); flat: true; onClicked: box.close() }
        PrimaryButton {
            objectName: "customSizeOk"
            text: box.dialog.tr("OK")
            onClicked: {
                box.close()
                box.model.applyCustomSize(widthField.text, heightField.text, fpsField.text)
            }
        }
    }
}
