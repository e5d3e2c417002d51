import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The usage step: the usage mode and the modules, written to the settings as they are chosen.
SetupPage {
    id: page
    title: wizard.t("Comment utilisez-vous La Sorel ?")

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Column {
            width: parent.width
            spacing: 14
            Row {
                width: parent.width
                spacing: 14
                Repeater {
                    model: page.wizard.model.modes
                    Rectangle {
                        required property var modelData
                        readonly property bool chosen: page.wizard.model.mode === modelData.name
                        objectName: "mode_" + modelData.name
                        width: (parent.width - 14) / 2
                        height: 120
                        radius: 14
                        color: chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : Theme.surface
                        border.color: chosen ? Theme.accent : Theme.border
                        border.width: chosen ? 2 : 1
                        Column {
                            anchors { fill: parent; margins: 14 }
                            spacing: 6
                            SorelIcon { name: modelData.name === "lecture" ? "book_1" : "monitor"; size: 30
                                        color: chosen ? Theme.accent : Theme.muted }
                            Text { textFormat: Text.PlainText; text: page.wizard.t(modelData.label); color: Theme.text; font.pixelSize: 16; font.weight: Font.DemiBold }
                            Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.WordWrap; text: page.wizard.t(modelData.description)
                                   color: Theme.muted; font.pixelSize: 12 }
                        }
                        SorelIcon { visible: chosen; anchors { right: parent.right; top: parent.top; margins: 12 }
                                    name: "tick_circle"; size: 20; color: Theme.accent }
                        TapHandler { onTapped: page.wizard.model.setMode(modelData.name) }
                    }
                }
            }
            Text { textFormat: Text.PlainText; text: page.wizard.t("Modules"); color: Theme.text; font.pixelSize: 15; font.weight: Font.DemiBold }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: page.wizard.model.modules
                    Button {
                        required property var modelData
                        objectName: "module_" + modelData.name
                        text: page.wizard.t(modelData.label)
                        checkable: true
                        checked: modelData.selected
                        enabled: modelData.changeable
                        ToolTip.visible: hovered
                        ToolTip.text: page.wizard.t(modelData.description)
                        onToggled: page.wizard.model.setModule(modelData.name, checked)
                        // A chip says whether its module is on: a tick and the accent when on, muted when off.
                        leftPadding: 12
                        rightPadding: 14
                        topPadding: 7
                        bottomPadding: 7
                        contentItem: Row {
                            spacing: 6
                            opacity: parent.enabled ? 1 : 0.5
                            SorelIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: checked ? "tick_circle" : "record_circle"
                                size: 15
                                color: checked ? Theme.accent : Theme.muted
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.wizard.t(modelData.label)
                                textFormat: Text.PlainText
                                color: checked ? Theme.accent : Theme.text
                                font.pixelSize: 13
                                font.weight: checked ? Font.DemiBold : Font.Normal
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: checked ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : Theme.surface
                            border.color: checked ? Theme.accent : Theme.border
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.muted
                font.pixelSize: 12
                text: page.wizard.t("Le mode et les modules se choisissent maintenant : ils ne pourront plus être changés dans les paramètres (seulement en réinstallant La Sorel).")
            }
        }
    }
}
