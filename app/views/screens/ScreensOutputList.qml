import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The connected monitors drawn as they stand on the desk, each naming the outputs shown on it by role, then the
// outputs by role: a header with the group switch and the add button, then one tile per output (at half opacity
// while the group is off), or the muted line of an empty group.
Rectangle {
    id: list
    property var model
    property var dialog
    color: Theme.surface

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            padding: 8
            spacing: 2
            Text {
                textFormat: Text.PlainText
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: list.dialog.tr("Écrans détectés")
                color: Theme.muted
                font.pixelSize: 12
                font.bold: true
            }
            Item {
                id: desk
                objectName: "detectedMonitors"
                width: column.width - 16
                height: 96
                Repeater {
                    model: list.model ? (list.model.revision, list.model.monitors(desk.width, desk.height)) : []
                    Rectangle {
                        required property var modelData
                        objectName: "monitor_" + modelData.id
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        radius: 4
                        color: modelData.outputs.length > 0 ? Theme.accentSoft : Theme.panel
                        border.color: modelData.outputs.length > 0 ? Theme.accent : Theme.border
                        clip: true
                        Column {
                            anchors { fill: parent; margins: 4 }
                            spacing: 1
                            Text {
                                width: parent.width
                                textFormat: Text.PlainText
                                text: modelData.label
                                elide: Text.ElideRight
                                color: Theme.text
                                font.pixelSize: 11
                            }
                            Repeater {
                                model: modelData.outputs
                                Text {
                                    required property string modelData
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: modelData
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                        PlainToolTip {
                            visible: monitorHover.hovered
                            text: [modelData.label].concat(modelData.outputs).join("\n")
                            delay: 400
                        }
                        HoverHandler { id: monitorHover }
                    }
                }
            }
            Repeater {
                model: list.model ? list.model.groups : []
                Column {
                    id: group
                    required property var modelData
                    readonly property bool audience: modelData.role === "audience"
                    width: column.width - 16
                    spacing: 2
                    RowLayout {
                        width: parent.width
                        height: 36
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: list.dialog.tr(group.audience ? "Assemblée" : "Scène")
                            color: Theme.muted
                            font.pixelSize: 12
                            font.bold: true
                        }
                        SmallSwitch {
                            objectName: "groupSwitch_" + group.modelData.role
                            checked: group.modelData.enabled
                            tooltip: list.dialog.tr(group.audience ? "Projeter sur les écrans de l'assemblée" : "Projeter sur les écrans de scène")
                            onToggled: (on) => list.model.setGroupEnabled(group.modelData.role, on)
                        }
                        ToolButton {
                            objectName: "addScreen_" + group.modelData.role
                            text: "+"
                            font.pixelSize: 16
                            implicitWidth: 30
                            implicitHeight: 30
                            ToolTip.visible: hovered
                            ToolTip.text: list.dialog.tr(group.audience ? "Ajouter un écran pour l'assemblée"
                                                                        : "Ajouter un écran de scène (retour pour l'orateur et les musiciens)")
                            onClicked: list.model.add(group.modelData.role)
                        }
                    }
                    Repeater {
                        model: group.modelData.tiles
                        Rectangle {
                            required property var modelData
                            objectName: "outputTile_" + modelData.id
                            width: group.width
                            height: 46
                            radius: 8
                            opacity: group.modelData.enabled ? 1 : 0.5
                            color: modelData.selected ? Theme.accentSoft : "transparent"
                            RowLayout {
                                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                                spacing: 8
                                SorelIcon {
                                    name: modelData.kind === "ndi" ? "wifi" : "monitor"
                                    color: modelData.kind === "none" ? Theme.muted : Theme.accent
                                    size: 18
                                }
                                Column {
                                    Layout.fillWidth: true
                                    Text {
                                        textFormat: Text.PlainText
                                        width: parent.width
                                        text: modelData.name
                                        color: Theme.text
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        objectName: "outputLabel"
                                        width: parent.width
                                        text: modelData.label
                                        color: Theme.muted
                                        font.pixelSize: 11
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                            TapHandler { onTapped: list.model.select(modelData.id) }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: group.modelData.tiles.length === 0
                        leftPadding: 8
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                        text: list.dialog.tr(group.audience ? "Aucun écran" : "Aucun écran de scène")
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
