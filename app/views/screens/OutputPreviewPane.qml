import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Aperçu": the selected output as it looks now, drawn by the output windows' own view; while nothing is
// projected, a sample of the chosen category, with one chip per template layer.
ColumnLayout {
    id: pane
    property var model
    property var dialog
    property bool editingCorners: false
    readonly property var output: model ? model.selected : ({})
    readonly property real ratio: output.width > 0 && output.height > 0 ? output.width / output.height : 16 / 9
    spacing: 6

    FormSectionTitle {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 12
        gap: 0
        text: pane.dialog.tr("Aperçu")
        hint: pane.model.sampleMode ? pane.dialog.tr("Rien n'est projeté : exemple de la catégorie choisie") : ""
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: box.height
        Rectangle {
            id: box
            objectName: "previewBox"
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real fullWidth: parent.width
            width: Math.min(fullWidth, 170 * pane.ratio)
            height: width / pane.ratio
            color: "black"
            border.color: Theme.border

            Text {
                anchors.centerIn: parent
                visible: pane.output.kind === "none"
                text: pane.dialog.tr("Non configuré")
                color: Theme.muted
                font.pixelSize: 13
            }
            CornerPinPreview {
                anchors.fill: parent
                visible: pane.output.kind !== "none"
                model: pane.model
                corners: pane.output.corners || []
                outputWidth: pane.output.width || 0
                outputHeight: pane.output.height || 0
                editing: pane.editingCorners && pane.output.kind !== "none"
            }
        }
    }

    Text {
        visible: pane.editingCorners && pane.output.kind !== "none"
        Layout.leftMargin: 12
        text: pane.dialog.tr("Faites glisser les poignées jaunes.")
        color: Theme.muted
        font.pixelSize: 12
    }

    Flow {
        visible: pane.model.sampleMode
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 6
        Repeater {
            model: ["audio", "agenda", "cantiques", "bible", "citations", "annonces"]
            Rectangle {
                required property string modelData
                readonly property bool chosen: pane.model.previewLayer === modelData
                objectName: "sampleChip_" + modelData
                height: 26
                width: chipText.implicitWidth + 16
                radius: 13
                color: chosen ? Theme.accentSoft : "transparent"
                border.color: chosen ? Theme.accent : Theme.border
                Text {
                    textFormat: Text.PlainText
                    id: chipText
                    anchors.centerIn: parent
                    text: {
                        const layers = pane.model.lookScreen.layers || []
                        for (const l of layers)
                            if (l.name === modelData)
                                return l.label
                        return modelData
                    }
                    color: parent.chosen ? Theme.accent : Theme.text
                    font.pixelSize: 12
                }
                TapHandler { onTapped: pane.model.previewLayer = modelData }
            }
        }
    }
}
