import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The content-library update card of the contents settings: the head line, the progress while a check or an
// update runs, the pending items, the two commands and the last result.
Item {
    id: card
    objectName: "contentUpdateCard"
    property var app
    readonly property var model: app.contentUpdates
    width: parent ? parent.width : 0
    implicitHeight: frame.implicitHeight + 16

    function tr(text) { return card.app.tr(text, card.app.textRevision) }

    Rectangle {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        implicitHeight: content.implicitHeight + 28
        radius: 14
        color: card.model.highlighted ? Theme.accentSoft : Theme.panel
        border.color: card.model.highlighted ? Theme.accent : Theme.border
        border.width: 1

        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
            spacing: 8

            RowLayout {
                spacing: 10
                Text { text: "\u21BB"; color: card.model.highlighted ? Theme.accent : Theme.muted; font.pixelSize: 18 }
                Text {
                    objectName: "contentUpdateHeadline"
                    textFormat: Text.PlainText
                    text: card.model.headline
                    color: Theme.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
            ProgressBar {
                visible: card.model.running
                indeterminate: true
                Layout.fillWidth: true
            }
            Repeater {
                model: card.model.labels
                Text {
                    required property string modelData
                    objectName: "contentUpdateItem"
                    Layout.fillWidth: true
                    leftPadding: 28
                    textFormat: Text.PlainText
                    text: "• " + modelData
                    color: Theme.text
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            RowLayout {
                spacing: 8
                PrimaryButton {
                    objectName: "contentUpdateAll"
                    visible: card.model.canUpdate
                    enabled: !card.model.running
                    text: card.tr("Mettre à jour")
                    onClicked: card.model.updateAll()
                }
                Button {
                    objectName: "contentUpdateCheck"
                    enabled: !card.model.running
                    text: card.tr("Vérifier les mises à jour")
                    onClicked: card.model.check()
                }
            }
            Text {
                objectName: "contentUpdateNote"
                visible: text !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.model.note
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
