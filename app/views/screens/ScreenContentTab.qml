import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The layers tab: for the selected output in the active look, whether it is shown and, for an audience output,
// each layer's switch, template and options (templates per agenda kind, splitting).
ColumnLayout {
    id: tab
    property var model
    property var dialog
    readonly property var shown: model ? model.lookScreen : ({})
    readonly property bool stage: model && model.selected.role === "stage"
    // The layers whose options are unfolded; never stored.
    property var expandedLayers: []
    spacing: 0

    function toggleExpanded(layer) {
        const next = expandedLayers.slice()
        const at = next.indexOf(layer)
        if (at < 0)
            next.push(layer)
        else
            next.splice(at, 1)
        expandedLayers = next
    }

    FormSectionTitle {
        Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; gap: 0
        text: tab.dialog.tr("Look « {nom} »", { nom: tab.shown.lookName || "" })
    }
    FormField {
        Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
        label: tab.dialog.tr("Écran affiché")
        SmallSwitch {
            objectName: "lookVisibleSwitch"
            y: 7
            checked: !!tab.shown.visible
            onToggled: (on) => tab.model.setLookVisible(on)
        }
    }
    Text {
        visible: tab.stage
        Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
        wrapMode: Text.WordWrap
        color: Theme.muted
        font.pixelSize: 12
        text: tab.dialog.tr("Écran de scène : heure, compte à rebours, texte à l'écran, suite et message pour la scène.")
    }
    FormSectionTitle {
        visible: !tab.stage
        Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
        text: tab.dialog.tr("Calques")
        hint: tab.dialog.tr("Superposés du fond vers l'avant, chacun avec son modèle. Le découpage vaut pour tous les écrans (« Forcer » est propre à chaque écran) ; les flèches ↓ ↑ avancent de ce morceau.")
    }
    Repeater {
        model: tab.stage ? [] : (tab.shown.layers || [])
        ColumnLayout {
            id: layerBlock
            required property var modelData
            readonly property bool expanded: tab.expandedLayers.indexOf(modelData.name) >= 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 0

            RowLayout {
                objectName: "layerRow_" + layerBlock.modelData.name
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                spacing: 8
                Text {
                    text: "◧"
                    color: layerBlock.modelData.on ? Theme.accent : Theme.muted
                    font.pixelSize: 16
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.preferredWidth: Math.min(implicitWidth, 130)
                    text: layerBlock.modelData.label
                    elide: Text.ElideRight
                    color: layerBlock.modelData.on ? Theme.text : Theme.muted
                    font.pixelSize: 13
                    HoverHandler { id: labelHover }
                    PlainToolTip { visible: labelHover.hovered; text: layerBlock.modelData.fullLabel }
                }
                SmallSwitch {
                    objectName: "layerSwitch_" + layerBlock.modelData.name
                    checked: layerBlock.modelData.on
                    onToggled: (on) => tab.model.setLayerOn(layerBlock.modelData.name, on)
                }
                TemplatePicker {
                    visible: layerBlock.modelData.templated && layerBlock.modelData.on
                    Layout.fillWidth: true
                    model: tab.model
                    layerName: layerBlock.modelData.name
                }
                Item { visible: !(layerBlock.modelData.templated && layerBlock.modelData.on); Layout.fillWidth: true }
                Item {
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    ToolButton {
                        objectName: "layerOptions_" + layerBlock.modelData.name
                        anchors.fill: parent
                        visible: layerBlock.modelData.hasOptions && layerBlock.modelData.on
                        text: "⚙"
                        checked: layerBlock.expanded
                        palette.buttonText: layerBlock.expanded ? Theme.accent : Theme.text
                        ToolTip.visible: hovered
                        ToolTip.text: tab.dialog.tr(layerBlock.expanded ? "Masquer les options"
                                                    : layerBlock.modelData.name === "agenda" ? "Modèles par type d'agenda" : "Découpage")
                        onClicked: tab.toggleExpanded(layerBlock.modelData.name)
                    }
                }
            }
            // Options, indented under the row behind a rule.
            RowLayout {
                visible: layerBlock.expanded && layerBlock.modelData.on && layerBlock.modelData.hasOptions
                Layout.fillWidth: true
                Layout.leftMargin: 12
                spacing: 10
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 2; color: Theme.border }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: layerBlock.modelData.name === "agenda" ? [
                            { kind: "versets", label: "Versets bibliques" },
                            { kind: "citations", label: "Citations" }
                        ] : []
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredHeight: 34
                            Text {
                                textFormat: Text.PlainText
                                Layout.preferredWidth: 187
                                text: tab.dialog.tr(modelData.label)
                                color: Theme.muted
                                font.pixelSize: 13
                            }
                            TemplatePicker {
                                Layout.fillWidth: true
                                model: tab.model
                                layerName: "agenda"
                                kind: modelData.kind
                            }
                        }
                    }
                    LayerSplitting {
                        visible: layerBlock.modelData.name !== "agenda"
                        Layout.fillWidth: true
                        model: tab.model
                        dialog: tab.dialog
                        layerName: layerBlock.modelData.name
                        fixedLines: layerBlock.modelData.fixedLines
                    }
                }
            }
        }
    }
    Item { Layout.preferredHeight: 16 }
}
