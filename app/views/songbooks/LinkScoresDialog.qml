import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Lier des partitions": the scores that are not in the trash, searched by number, title or author, ticked; those
// already linked to this song are ticked for good, those linked elsewhere say they will move. "Lier" asks first
// when some move, then links.
SorelDialog {
    id: dialog
    objectName: "linkScoresDialog"
    property var app
    property var links

    function tr(text, values) { return dialog.app.tr(text, dialog.app.textRevision, values || {}) }
    function start() {
        dialog.links.startLinking()
        searchField.text = ""
        dialog.open()
        searchField.forceActiveFocus()
    }
    function validate() {
        const question = dialog.links.moveQuestion()
        if (question.title) {
            moveDialog.title = question.title
            moveDialog.text = question.text
            moveDialog.open()
            return
        }
        dialog.links.link()
        dialog.close()
    }

    title: tr("Lier des partitions")
    contentItem: Item {
        implicitWidth: 520
        implicitHeight: 440
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            TextField {
                id: searchField
                objectName: "linkScoresSearch"
                Layout.fillWidth: true
                placeholderText: dialog.tr("Rechercher (numéro, titre, auteur)")
                onTextEdited: dialog.links.setQuery(text)
            }
            ListView {
                id: list
                objectName: "linkScoresList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: dialog.links ? dialog.links.dialogRows : []
                delegate: RowLayout {
                    width: list.width
                    spacing: 8
                    SorelCheckBox {
                        objectName: "linkScoreTick:" + modelData.id
                        checked: modelData.ticked
                        enabled: !modelData.here
                        onClicked: dialog.links.toggle(modelData.id)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData.line
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: modelData.lineKind === "moved" ? Theme.accent : Theme.muted
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
                Text {
                    objectName: "linkScoresEmpty"
                    anchors.centerIn: parent
                    visible: list.count === 0
                    text: dialog.links ? dialog.links.emptyText : ""
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        PrimaryButton {
            objectName: "linkScoresAccept"
            enabled: dialog.links !== null && dialog.links.chosenCount > 0
            text: dialog.links && dialog.links.chosenCount > 0
                  ? dialog.tr("Lier ({n})", { n: dialog.links.chosenCount }) : dialog.tr("Lier")
            onClicked: dialog.validate()
        }
        Button {
            objectName: "linkScoresCancel"
            flat: true
            text: dialog.tr("Annuler")
            onClicked: dialog.close()
        }
    }

    ConfirmDialog {
        id: moveDialog
        objectName: "moveLinksDialog"
        app: dialog.app
        confirmText: dialog.tr("Déplacer")
        onConfirmed: {
            dialog.links.link()
            dialog.close()
        }
    }
}
