import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Créer avec l'IA" / "Modifier avec l'IA": the request, the suggestions and the choices of a new template, the
// provider for this request, the progress while the designer works and its error kept for a retry. Everything it
// shows and does is `model`'s (an AiDesignDialogModel); the dialog closes when the model is done.
SorelDialog {
    id: dialog
    objectName: "aiDesignDialog"
    property var model: null
    // Never closed by a click outside; Escape cancels as "Annuler" does, so not while the designer works.
    closePolicy: model && !model.busy ? Popup.CloseOnEscape : Popup.NoAutoClose
    width: Math.min(600, parent ? parent.width - 48 : 600)

    function show(state) {
        model = state
        open()
        requestField.forceActiveFocus()
    }

    title: ""
    header: Row {
        padding: 20
        bottomPadding: 8
        spacing: 8
        SorelIcon { name: "magic_star"; size: 20; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Label {
            objectName: "aiDesignTitle"
            text: dialog.model ? dialog.model.title : ""
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    onClosed: {
        if (model)
            model.close()
        model = null
    }
    Connections {
        target: dialog.model
        function onDone() { dialog.close() }
    }

    contentItem: ColumnLayout {
        implicitWidth: 560
        spacing: 12
        enabled: dialog.model !== null

        Text {
            Layout.fillWidth: true
            text: dialog.model ? dialog.model.explanation : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: 13
        }
        // The field's label stays above it once the request is typed.
        Text {
            text: dialog.model ? dialog.model.labels.request : ""
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 12
            font.weight: Font.DemiBold
            Layout.bottomMargin: -8
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(requestField.implicitHeight, 3 * 22 + 16), 6 * 22 + 16)
            TextArea {
                id: requestField
                objectName: "aiDesignRequest"
                placeholderText: dialog.model ? dialog.model.labels.request : ""
                wrapMode: TextArea.Wrap
                enabled: dialog.model && !dialog.model.busy
                text: dialog.model ? dialog.model.prompt : ""
                onTextChanged: if (dialog.model && dialog.model.prompt !== text) dialog.model.prompt = text
                color: Theme.text
                background: Rectangle { radius: 8; color: Theme.surface; border.color: requestField.activeFocus ? Theme.accent : Theme.border }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            visible: repeaterChips.count > 0
            Repeater {
                id: repeaterChips
                model: dialog.model ? dialog.model.suggestions : []
                delegate: Button {
                    objectName: "aiDesignSuggestion" + index
                    text: modelData
                    enabled: !dialog.model.busy
                    flat: true
                    font.pixelSize: 12
                    onClicked: dialog.model.pickSuggestion(index)
                    background: Rectangle { radius: 14; color: Theme.surface; border.color: Theme.border }
                    contentItem: Text { text: parent.text; textFormat: Text.PlainText; color: Theme.text; font: parent.font; elide: Text.ElideRight }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainComboBox {
                id: categoryBox
                objectName: "aiDesignCategory"
                visible: dialog.model && dialog.model.showsCategory
                enabled: dialog.model && !dialog.model.busy
                Layout.preferredWidth: 220
                textRole: "label"
                valueRole: "name"
                model: dialog.model ? dialog.model.categories : []
                currentIndex: dialog.model ? Math.max(0, indexOfValue(dialog.model.category)) : 0
                onActivated: dialog.model.setCategory(currentValue)
            }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 0
                Repeater {
                    model: dialog.model ? dialog.model.providers : []
                    delegate: Button {
                        objectName: "aiDesignProvider:" + modelData.name
                        text: modelData.label
                        checkable: true
                        checked: dialog.model.provider === modelData.name
                        enabled: !dialog.model.busy
                        font.pixelSize: 12
                        onClicked: dialog.model.setProvider(modelData.name)
                    }
                }
            }
        }
        RowLayout {
            objectName: "aiDesignMissingKey"
            Layout.fillWidth: true
            visible: dialog.model && !dialog.model.ready
            spacing: 8
            SorelIcon { name: "key"; size: 18; color: Theme.muted }
            Text {
                Layout.fillWidth: true
                text: dialog.model ? dialog.model.missingKeyText : ""
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
            }
            Button {
                objectName: "aiDesignOpenSettings"
                text: dialog.model ? dialog.model.labels.openSettings : ""
                flat: true
                onClicked: dialog.model.openSettings()
            }
        }
        ColumnLayout {
            objectName: "aiDesignBusy"
            Layout.fillWidth: true
            visible: dialog.model && dialog.model.busy
            spacing: 4
            ProgressBar { Layout.fillWidth: true; indeterminate: true }
            Text {
                text: dialog.model ? dialog.model.progressText : ""
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "aiDesignError"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.model ? dialog.model.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: 13
        }
    }
    footer: DialogButtonBox {
        padding: 20
        topPadding: 0
        alignment: Qt.AlignRight
        background: null
        Button {
            objectName: "aiDesignCancel"
            text: dialog.model ? dialog.model.labels.cancel : ""
            flat: true
            enabled: dialog.model && !dialog.model.busy
            onClicked: dialog.close()
        }
        PrimaryButton {
            id: runButton
            objectName: "aiDesignRun"
            text: dialog.model ? dialog.model.actionText : ""
            enabled: dialog.model && !dialog.model.busy && dialog.model.ready
            onClicked: dialog.model.run()
            contentItem: Row {
                spacing: 6
                SorelIcon { name: "magic_star"; size: 16; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: runButton.text
                    textFormat: Text.PlainText
                    color: "white"
                    font: runButton.font
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
