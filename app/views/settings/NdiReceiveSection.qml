import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// "Réception NDI" of the projection settings: the switch that allows reception, then, while it is on, the
// network's NDI sources with the chosen one's state. The section follows the network only while it is shown.
SettingsSection {
    id: section
    objectName: "ndiReceiveSection"
    property var app
    property var model
    function t(text, values) { return section.app.tr(text, section.app.textRevision, values || {}) }
    readonly property color red: "#E5484D"

    // Shown: on the page in front (a page kept behind another is not visible).
    Component.onCompleted: model.setShown(visible)
    onVisibleChanged: model.setShown(visible)
    Component.onDestruction: model.setShown(false)

    Item {
        width: parent.width
        implicitHeight: allowTexts.implicitHeight + 24
        Column {
            id: allowTexts
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32 - allowSwitch.width - 12
            spacing: 2
            Text { textFormat: Text.PlainText; width: parent.width; text: section.t("Autoriser la réception NDI")
                   color: Theme.text; font.pixelSize: 14; wrapMode: Text.WordWrap }
            Text { textFormat: Text.PlainText; width: parent.width; color: Theme.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
                   text: section.t("Recevoir une source NDI (un autre poste La Sorel, vMix, OBS…), image et son, puis basculer dessus d'un clic dans l'écran retour : toutes les sorties de cette machine la montrent.") }
        }
        SorelSwitch {
            id: allowSwitch
            objectName: "ndi-receive-enabled"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            checked: section.model.enabled
            onToggled: section.model.setEnabled(checked)
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.border
        }
    }

    Column {
        visible: section.model.enabled
        x: 16
        width: parent.width - 32
        topPadding: 12
        bottomPadding: 12
        spacing: 8
        Row {
            spacing: 8
            Text { textFormat: Text.PlainText; text: section.t("Sources NDI du réseau"); color: Theme.text; font.pixelSize: 13
                   font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
            BusyIndicator { visible: section.model.following && !section.model.runtimeMissing; running: visible
                            width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; visible: section.model.following && !section.model.runtimeMissing
                   text: section.t("Recherche…"); color: Theme.muted; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "ndiRuntimeMissing"
            textFormat: Text.PlainText
            visible: section.model.runtimeMissing
            width: parent.width
            wrapMode: Text.WordWrap
            color: section.red
            font.pixelSize: 12
            text: section.model.runtimeMissingText
        }
        Text {
            objectName: "ndiNoSources"
            textFormat: Text.PlainText
            visible: section.model.noSources
            width: parent.width
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.pixelSize: 12
            text: section.t("Aucune source NDI trouvée. Sur l'autre ordinateur, allumez un écran NDI (Paramètres › Projection › Écrans de sortie) ou une sortie NDI (vMix, OBS…) ; les ordinateurs doivent être sur le même réseau.")
        }
        Repeater {
            model: section.model.rows
            delegate: AbstractButton {
                id: tile
                required property var modelData
                objectName: "ndi-source:" + modelData.name
                width: parent.width
                height: 44
                enabled: modelData.enabled
                hoverEnabled: true
                onClicked: section.model.tap(modelData.name)
                background: Rectangle { radius: 8; color: tile.hovered ? Theme.accentSoft : "transparent" }
                contentItem: Row {
                    spacing: 10
                    leftPadding: 6
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Glyphs.broadcast
                        filled: tile.modelData.selected
                        color: tile.modelData.selected ? Theme.accent : Theme.muted
                        size: 20
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: tile.width - 42
                        Text { textFormat: Text.PlainText; width: parent.width; text: tile.modelData.name; elide: Text.ElideRight
                               maximumLineCount: 1; color: tile.enabled ? Theme.text : Theme.muted; font.pixelSize: 13 }
                        Text {
                            objectName: "detail"
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: text !== ""
                            elide: Text.ElideRight
                            text: tile.modelData.detail
                            font.pixelSize: 11
                            color: tile.modelData.tone === "accent" ? Theme.accent
                                 : tile.modelData.tone === "error" ? section.red : Theme.muted
                        }
                    }
                }
            }
        }
        Text {
            objectName: "ndiClickHint"
            textFormat: Text.PlainText
            visible: section.model.clickHint
            width: parent.width
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.pixelSize: 12
            text: section.t("Cliquez sur une source pour la recevoir.")
        }
    }
}
