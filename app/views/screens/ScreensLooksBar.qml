import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The looks: one chip per look (a click activates it, a right click offers renaming and, with two looks or
// more, removing), the add button, and the menu of the active look.
Item {
    id: bar
    property var model
    property var dialog
    readonly property var looks: model ? model.looks : []
    readonly property var active: model ? model.activeLook : ({})

    function rename(look) {
        bar.dialog.askName("Renommer le look", look.name, (name) => bar.model.renameLook(look.id, name))
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
        spacing: 8
        Text { text: "Look"; color: Theme.text; font.pixelSize: 13; font.weight: Font.DemiBold }
        FormHint { tip: bar.dialog.tr("Un look enregistre ce que chaque écran affiche (fond, texte, modèle). Clic droit : renommer, supprimer") }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            contentWidth: chips.width
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                spacing: 6
                Repeater {
                    model: bar.looks
                    Rectangle {
                        required property var modelData
                        objectName: "lookChip_" + modelData.id
                        height: 28
                        width: chipLabel.implicitWidth + 20
                        radius: 14
                        color: modelData.active ? Theme.accentSoft : "transparent"
                        border.color: modelData.active ? Theme.accent : Theme.border
                        Text {
                            textFormat: Text.PlainText
                            id: chipLabel
                            anchors.centerIn: parent
                            text: modelData.name
                            font.pixelSize: 12
                            color: modelData.active ? Theme.accent : Theme.text
                        }
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: bar.model.activateLook(modelData.id)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => {
                                lookMenu.look = modelData
                                lookMenu.popup()
                            }
                        }
                    }
                }
            }
        }
        ToolButton {
            objectName: "addLook"
            text: "+"
            font.pixelSize: 18
            ToolTip.visible: hovered
            ToolTip.text: bar.dialog.tr("Nouveau look (à partir de l'actuel)")
            onClicked: bar.dialog.askName("Nouveau look", bar.model.nextLookName(), (name) => bar.model.addLook(name))
        }
        ToolButton {
            objectName: "activeLookMenu"
            visible: bar.active.id !== undefined
            text: "⋯"
            font.pixelSize: 18
            ToolTip.visible: hovered
            ToolTip.text: bar.dialog.tr("Look « {nom} »", { nom: bar.active.name || "" })
            onClicked: { lookMenu.look = bar.active; lookMenu.popup(this, 0, height) }
        }
    }

    SorelMenu {
        id: lookMenu
        objectName: "lookMenu"
        property var look: ({})
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
        SorelMenuItem {
            objectName: "renameLook"
            height: 32
            text: bar.dialog.tr("Renommer…")
            onTriggered: if (bar.visible) bar.rename(lookMenu.look)
        }
        SorelMenuItem {
            objectName: "removeLook"
            height: visible ? 32 : 0
            visible: bar.looks.length >= 2
            text: bar.dialog.tr("Supprimer")
            onTriggered: if (bar.visible) bar.model.removeLook(lookMenu.look.id)
        }
    }
}
