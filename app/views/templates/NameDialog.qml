import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// Asks for a name: "OK" or Enter gives the field's text as it stands (callers ignore a blank one), "Annuler"
// and any other way of closing give null.
SorelDialog {
    id: dialog
    objectName: "nameDialog"
    property var app
    property var done: null
    width: 360

    function ask(title, initial, answer) {
        dialog.title = title
        field.text = initial || ""
        dialog.done = answer
        open()
        field.forceActiveFocus()
    }
    function finish(value) {
        const d = done
        done = null
        close()
        if (d) d(value)
    }
    onClosed: {
        field.focus = false
        // The text holder is let go with the answer.
        const d = done
        done = null
        field.text = ""
        if (d) d(null)
    }

    ColumnLayout {
        anchors.fill: parent
        Label { text: dialog.app.tr("Nom", dialog.app.textRevision) }
        TextField {
            id: field
            objectName: "nameField"
            Layout.fillWidth: true
            onAccepted: dialog.finish(text)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "nameCancel"
                flat: true
                text: dialog.app.tr("Annuler", dialog.app.textRevision)
                onClicked: dialog.finish(null)
            }
            PrimaryButton {
                objectName: "nameOk"
                text: dialog.app.tr("OK", dialog.app.textRevision)
                onClicked: dialog.finish(field.text)
            }
        }
    }
}
