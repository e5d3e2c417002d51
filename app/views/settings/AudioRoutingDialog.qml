import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// "Routage de la sortie principale": which channel of the program each output of the main device plays, as a
// grid of program channels by outputs, with the presets and the mono mix. It always shows the published
// settings, so a change made elsewhere appears at once.
SorelDialog {
    id: dialog
    objectName: "routingDialog"
    property var model
    property var page
    readonly property var map: model ? model.routingMap : []
    readonly property int count: map.length
    readonly property int cell: 44
    title: page.t("Routage de la sortie principale")

    ScrollView {
        id: scroll
        implicitWidth: Math.min(content.width, 900)
        implicitHeight: content.height
        contentWidth: content.width
        contentHeight: content.height
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff

        Column {
            id: content
            spacing: 10
            width: 150 + dialog.cell * Math.max(6, dialog.count)

            Row {
                spacing: 16
                Button {
                    id: presets
                    objectName: "routingPresets"
                    text: dialog.page.t("Mappage") + " ▾"
                    onClicked: presetMenu.popup(presets, 0, presets.height)
                    PlainToolTip { visible: presets.hovered; text: dialog.page.t("Préréglages"); delay: 400 }
                    SorelMenu {
                        id: presetMenu
                        SorelMenuItem { objectName: "routeDirect"; text: dialog.page.t("Direct (1 → 1, 2 → 2…)"); onTriggered: dialog.model.routeDirect() }
                        SorelMenuItem { objectName: "routeSwapped"; text: dialog.page.t("Inversé (gauche ↔ droite)"); onTriggered: dialog.model.routeSwapped() }
                        SorelMenuItem { objectName: "routeMono"; text: dialog.page.t("Mono (tout sur chaque sortie)"); onTriggered: dialog.model.routeMono() }
                    }
                }
                SorelCheckBox {
                    objectName: "monoMix"
                    text: dialog.page.t("Mélange mono")
                    checked: dialog.model.mono
                    onToggled: { const on = checked; checked = Qt.binding(() => dialog.model.mono); dialog.model.setMono(on) }
                }
            }

            Row {
                Item { width: 150; height: 24 }
                Repeater {
                    model: dialog.count
                    Text {
                        required property int index
                        textFormat: Text.PlainText
                        width: dialog.cell
                        horizontalAlignment: Text.AlignHCenter
                        text: String(index + 1)
                        color: Theme.text
                        font.pixelSize: 13
                    }
                }
            }

            Repeater {
                model: dialog.count
                Row {
                    id: channelRow
                    required property int index
                    readonly property int channel: index
                    Text {
                        textFormat: Text.PlainText
                        width: 150
                        height: dialog.cell
                        verticalAlignment: Text.AlignVCenter
                        text: dialog.page.t("Canal La Sorel {n}", { n: channelRow.channel + 1 })
                        color: Theme.text
                        font.pixelSize: 13
                    }
                    Repeater {
                        model: dialog.count
                        Rectangle {
                            id: square
                            required property int index
                            readonly property bool carried: dialog.map[index] === channelRow.channel
                            objectName: "route:" + channelRow.channel + ":" + index
                            width: dialog.cell
                            height: dialog.cell
                            color: "transparent"
                            border.color: Theme.border
                            border.width: 1
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 1
                                color: Theme.accent
                                opacity: dialog.model.mono ? 0.4 : (square.carried ? 0.85 : 0)
                            }
                            HoverHandler { id: hover }
                            TapHandler {
                                enabled: !dialog.model.mono
                                onTapped: dialog.model.route(channelRow.channel, square.index)
                            }
                            PlainToolTip {
                                visible: hover.hovered
                                delay: 400
                                text: dialog.page.t("Canal {n} → sortie {o}", { n: channelRow.channel + 1, o: square.index + 1 })
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "routingNote"
                textFormat: Text.PlainText
                width: content.width
                text: dialog.model.routingNote
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }
    }

    footer: DialogButtonBox {
        Button { objectName: "closeRouting"; text: dialog.page.t("Fermer"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }
}
