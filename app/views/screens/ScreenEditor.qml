import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The editor of the selected output: its name and delete button, the output and layers tabs, and the preview
// beside them (above them when the editor is narrower than 600 px). Built afresh for each selected output.
Item {
    id: editor
    property var model
    property var dialog
    readonly property var output: model ? model.selected : ({})
    readonly property bool wide: width >= 600
    readonly property bool editingCorners: dialog.editorTab === 0 && dialog.advancedOpen

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 8
            SorelIcon {
                name: editor.output.kind === "ndi" ? "wifi" : "monitor"
                color: editor.output.kind === "none" ? Theme.muted : Theme.accent
                size: 18
            }
            TextField {
                id: nameField
                objectName: "screenNameField"
                Layout.fillWidth: true
                text: editor.output.name || ""
                placeholderText: editor.dialog.tr("Nom de l'écran")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
                background: null
                onTextEdited: editor.model.setName(text)
            }
            Text {
                textFormat: Text.PlainText
                visible: editor.output.kind !== "none"
                text: editor.output.formatLabel || ""
                color: Theme.muted
                font.pixelSize: 12
            }
            ToolButton {
                objectName: "removeScreen"
                text: "✕"
                font.pixelSize: 16
                palette.buttonText: Theme.error
                ToolTip.visible: hovered
                ToolTip.text: editor.dialog.tr("Supprimer cet écran")
                onClicked: editor.model.removeSelected()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            flow: editor.wide ? GridLayout.LeftToRight : GridLayout.TopToBottom
            columns: editor.wide ? 3 : 1
            rows: editor.wide ? 1 : 3
            columnSpacing: 0
            rowSpacing: 0

            // The preview comes first only in the narrow layout.
            OutputPreviewPane {
                id: topPreview
                visible: !editor.wide
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                model: editor.model
                dialog: editor.dialog
                editingCorners: editor.editingCorners && !editor.wide
            }
            Rectangle { visible: !editor.wide; Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.border }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                CompactChoice {
                    id: editorTabs
                    objectName: "editorTabs"
                    Layout.margins: 12
                    labels: [editor.dialog.tr("Sortie vidéo"), editor.dialog.tr("Calques")]
                    index: Math.max(0, Math.min(1, editor.dialog.editorTab))
                    onChosen: (i) => editor.dialog.editorTab = i
                }
                ScrollView {
                    id: tabScroll
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true
                    Loader {
                        width: tabScroll.availableWidth
                        sourceComponent: editor.dialog.editorTab === 1 ? contentTab : outputTab
                    }
                }
            }
            Rectangle { visible: editor.wide; Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.border }
            ScrollView {
                visible: editor.wide
                Layout.preferredWidth: editor.width >= 800 ? 300 : 250
                Layout.fillHeight: true
                contentWidth: availableWidth
                OutputPreviewPane {
                    width: parent ? parent.width : 0
                    visible: editor.wide
                    model: editor.model
                    dialog: editor.dialog
                    editingCorners: editor.editingCorners && editor.wide
                }
            }
        }
    }

    Component {
        id: outputTab
        ScreenOutputTab { model: editor.model; dialog: editor.dialog; tabRow: editorTabs }
    }
    Component {
        id: contentTab
        ScreenContentTab { model: editor.model; dialog: editor.dialog }
    }
}
