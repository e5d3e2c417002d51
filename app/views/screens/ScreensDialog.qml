import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Configuration des écrans": the outputs by role, the looks, and the editor of the selected output. It has no
// OK or Cancel: every control hands its change to the screens controller through `model`, which stores it.
// `editorTab` and `advancedOpen` belong to the dialog, so they stay as they are from one output to the next.
Popup {
    id: root
    objectName: "screensDialog"
    property var model: null
    property int editorTab: 0
    property bool advancedOpen: false
    signal finished()

    // Opens the dialog on a fresh dialog state; `finished` follows its closing.
    function show(state) {
        model = state
        editorTab = 0
        advancedOpen = false
        open()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(1040, (parent ? parent.width : 1040) - 48)
    height: Math.min(720, (parent ? parent.height : 720) - 48)
    padding: 0
    onClosed: {
        if (model)
            model.closed()
        model = null
        finished()
    }

    background: Rectangle { radius: 14; color: Theme.panel; border.color: Theme.border }
    readonly property ThemePalette themePalette: ThemePalette { target: root }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    // Built only while a dialog state is given, so the frame carries nothing of it until the dialog opens.
    contentItem: Loader {
        active: root.model !== null
        sourceComponent: dialogContent
    }
    Component {
        id: dialogContent
        ColumnLayout {
            spacing: 0

            // Header.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                spacing: 8
                SorelIcon { name: "monitor"; color: Theme.accent; size: 18 }
                Text {
                    Layout.fillWidth: true
                    text: root.tr("Configuration des écrans")
                    color: Theme.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                ToolToggle {
                    objectName: "identifyToggle"
                    sign: "#"
                    text: root.tr("Identifier")
                    tooltip: root.tr("Identifier les écrans : affiche le numéro de chacun")
                    lit: !!root.model && root.model.identify
                    onClicked: root.model.toggleIdentify()
                }
                ToolToggle {
                    objectName: "testPatternToggle"
                    sign: "▦"
                    text: root.tr("Mires")
                    tooltip: root.tr("Mires de réglage sur tous les écrans configurés")
                    lit: !!root.model && root.model.testPattern
                    onClicked: root.model.toggleTestPattern()
                }
                ToolButton {
                    objectName: "closeScreensDialog"
                    text: "✕"
                    font.pixelSize: 16
                    ToolTip.visible: hovered
                    ToolTip.text: root.tr("Fermer")
                    onClicked: root.close()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }

            ScreensLooksBar {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                model: root.model
                dialog: root
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                ScreensOutputList {
                    Layout.preferredWidth: 236
                    Layout.fillHeight: true
                    model: root.model
                    dialog: root
                }
                Rectangle { Layout.fillHeight: true; width: 1; color: Theme.border }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Column {
                        objectName: "screensEmptyState"
                        anchors.centerIn: parent
                        spacing: 12
                        visible: !!root.model && !root.model.hasOutputs
                        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "monitor"; color: Theme.muted; size: 56 }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: root.tr("Aucun écran configuré")
                            color: Theme.muted
                            font.pixelSize: 14
                        }
                        PrimaryButton {
                            objectName: "addFirstScreen"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: root.tr("Ajouter un écran")
                            onClicked: root.model.add("audience")
                        }
                    }

                    // Keyed by the selected output: another output gets a fresh editor.
                    Loader {
                        id: editorLoader
                        objectName: "screenEditorLoader"
                        anchors.fill: parent
                        active: !!root.model && root.model.hasOutputs
                        sourceComponent: ScreenEditor { model: root.model; dialog: root }
                        Connections {
                            target: root.model
                            function onSelectionChanged() {
                                editorLoader.active = false
                                editorLoader.active = Qt.binding(() => !!root.model && root.model.hasOutputs)
                            }
                        }
                    }
                }
            }
        }
    }

    function tr(text, values) { return model ? model.tr(text, values || {}) : text }

    ScreensNameDialog { id: nameDialog; dialog: root }
    // Asks for a name; `done` receives the trimmed text, or nothing when the answer is blank or cancelled.
    function askName(title, initial, done) { nameDialog.ask(tr(title), initial, done) }
}
