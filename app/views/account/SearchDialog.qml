import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The one search dialog of the profile form's pickers: a search field, then the error, a progress ring until the
// first answer, "Aucun résultat", or the rows of the dialog's model (countries or places).
SorelDialog {
    id: dialog
    objectName: "searchDialog"
    property var model: null
    property var t
    property string hint
    property bool cities: false
    signal chosen(var row)
    modal: true
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    height: Math.min(560, (parent ? parent.height : 560) - 32)
    padding: 14
    header: Item {
        implicitHeight: 48
        Text { textFormat: Text.PlainText; anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
               text: dialog.title; color: Theme.text; font.pixelSize: 16; font.weight: Font.DemiBold }
        Button {
            objectName: "searchDialogClose"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            flat: true
            text: "✕"
            onClicked: dialog.close()
            PlainToolTip { visible: parent.hovered; text: dialog.t("Fermer") }
        }
    }
    onOpened: { query.text = ""; query.forceActiveFocus(); if (model) model.open() }
    onClosed: if (model) model.close()

    Column {
        anchors.fill: parent
        spacing: 10
        TextField {
            id: query
            objectName: "searchDialogField"
            width: parent.width
            placeholderText: "⌕  " + dialog.hint
            onTextEdited: dialog.model.setQuery(text)
        }
        Item {
            width: parent.width
            height: parent.height - query.height - 10
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; width: parent.width; horizontalAlignment: Text.AlignHCenter
                   wrapMode: Text.WordWrap; visible: dialog.model && dialog.model.error !== ""
                   color: "#E5484D"; text: dialog.model ? dialog.model.error : "" }
            BusyIndicator { anchors.centerIn: parent; visible: dialog.model && dialog.model.error === "" && !dialog.model.answered; running: visible }
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; color: Theme.muted; text: dialog.t("Aucun résultat")
                   visible: dialog.model && dialog.model.error === "" && dialog.model.answered && dialog.model.results.length === 0 }
            ListView {
                objectName: "searchDialogList"
                anchors.fill: parent
                clip: true
                visible: dialog.model && dialog.model.error === "" && dialog.model.answered
                model: dialog.model ? dialog.model.results : []
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "searchRow" + index
                    width: ListView.view.width
                    height: 56
                    highlighted: modelData.selected === true
                    onClicked: { dialog.chosen(modelData); dialog.close() }
                    contentItem: Row {
                        spacing: 10
                        Text { textFormat: Text.PlainText; visible: !dialog.cities; text: modelData.flag || ""; font.pixelSize: 20
                               anchors.verticalCenter: parent.verticalCenter }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text { textFormat: Text.PlainText; text: modelData.name || ""
                                   color: modelData.other === true ? Theme.accent : Theme.text
                                   font.weight: modelData.other === true ? Font.Bold : Font.Normal }
                            Text { textFormat: Text.PlainText; visible: text !== ""; color: Theme.muted; font.pixelSize: 12
                                   text: dialog.cities ? (modelData.region || "") : "" }
                        }
                        Text { textFormat: Text.PlainText; visible: !dialog.cities && text !== ""; text: modelData.dial || ""
                               color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }
}
