import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// Printing the score: the printers the spooler accepts jobs for, the copies and the pages. Without a printer it
// says so and offers the PDF export instead.
SorelDialog {
    id: dialog
    property var page
    property var app
    signal exportWanted()
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision) }
    function ask() {
        dialog.page.listPrinters()
        dialog.open()
    }
    readonly property bool listed: dialog.page && dialog.page.printersListed
    readonly property bool none: dialog.listed && dialog.page.printers.length === 0
    title: dialog.t("Imprimer")
    width: 420

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10
        Text {
            objectName: "noPrinter"
            visible: dialog.none
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: dialog.t("Aucune imprimante n'est installée sur cet ordinateur.")
            textFormat: Text.PlainText
            color: Theme.text
        }
        GridLayout {
            visible: dialog.listed && !dialog.none
            columns: 2
            columnSpacing: 12
            Layout.fillWidth: true
            Text { text: dialog.t("Imprimante"); textFormat: Text.PlainText; color: Theme.text }
            PlainComboBox {
                id: printer
                objectName: "printerChoice"
                Layout.fillWidth: true
                model: dialog.page ? dialog.page.printers : []
            }
            Text { text: dialog.t("Copies"); textFormat: Text.PlainText; color: Theme.text }
            SpinBox {
                id: copies
                objectName: "printCopies"
                from: 1
                to: 99
                value: 1
                editable: true
            }
            Text { text: dialog.t("Pages (toutes si vide)"); textFormat: Text.PlainText; color: Theme.text }
            TextField {
                id: pages
                objectName: "printPages"
                Layout.fillWidth: true
                placeholderText: "1-3, 5"
                validator: RegularExpressionValidator { regularExpression: /^[0-9 ,\-]*$/ }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            text: dialog.t("Annuler")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "printExportPdf"
            visible: dialog.none
            text: dialog.t("Exporter en PDF…")
            onClicked: {
                dialog.close()
                dialog.exportWanted()
            }
        }
        PrimaryButton {
            objectName: "printConfirm"
            visible: !dialog.none
            enabled: dialog.listed && printer.currentText !== ""
            text: dialog.t("Imprimer")
            onClicked: {
                dialog.page.printOn(printer.currentText, copies.value, pages.text.replace(/ /g, ""))
                dialog.close()
            }
        }
    }
}
