import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The audio page of the settings: the main output, the operator's inspector output and the sound joined to the
// NDI streams. Every control sets its one value at once; the page shows the published settings.
Item {
    id: page
    objectName: "audioSettingsPage"
    property var app
    readonly property var model: app.openPage("audioSettings")
    function t(text, values) { return page.app.tr(text, page.app.textRevision, values || {}) }
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: page.width
        spacing: 16
        Text {
            textFormat: Text.PlainText
            text: page.t("Audio")
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }

        AudioGroup {
            title: page.t("Principal")
            description: page.t("Assemblée et projection : prédications, audios de la Médiathèque, vidéo projetée, vidéos des modèles.")
            AudioRow {
                label: page.t("Appareil")
                trailing: Component {
                    Button {
                        objectName: "routingButton"
                        text: page.t("Routage…")
                        onClicked: routingDialog.open()
                    }
                }
                DeviceMenu {
                    objectName: "mainDeviceMenu"
                    entries: page.model.mainDevices
                    selected: page.model.mainDevice
                    onChosen: (value) => page.model.chooseMainDevice(value)
                }
            }
            AudioRow {
                label: page.t("Niveau")
                LevelControl {
                    objectName: "mainLevel"
                    db: page.model.mainDb
                    valueText: page.model.mainLevelText
                    handler: (db) => page.model.setMainDb(db)
                }
            }
            AudioRow {
                label: page.t("Délai")
                NumberField {
                    objectName: "mainDelayField"
                    value: page.model.mainDelayMs
                    minimum: 0
                    maximum: 5000
                    suffix: "ms"
                    tip: page.t("Retarde le son (pour l'aligner sur un projecteur ou un écran qui affiche l'image en retard)")
                    handler: (ms) => page.model.setMainDelayMs(ms)
                }
            }
            AudioRow {
                label: page.t("Nombre de canaux")
                PlainComboBox {
                    objectName: "channelsChoice"
                    width: parent.width
                    model: page.model.channelChoices
                    currentIndex: page.model.channels - 1
                    onActivated: (index) => page.model.setChannels(index + 1)
                }
            }
        }

        AudioGroup {
            title: page.t("Inspecteur")
            description: page.t("Aperçu de l'opérateur (casque) : vidéo de la Médiathèque non projetée, pré-écoute d'un audio (bouton casque du lecteur).")
            AudioRow {
                label: page.t("Appareil")
                DeviceMenu {
                    objectName: "inspectorDeviceMenu"
                    entries: page.model.inspectorDevices
                    selected: page.model.inspectorDevice
                    onChosen: (value) => page.model.chooseInspectorDevice(value)
                }
            }
            AudioRow {
                label: page.t("Niveau")
                LevelControl {
                    objectName: "inspectorLevel"
                    db: page.model.inspectorDb
                    valueText: page.model.inspectorLevelText
                    handler: (db) => page.model.setInspectorDb(db)
                }
            }
        }

        AudioGroup {
            title: page.t("SDI & NDI")
            description: page.t("Son joint à chaque flux NDI : ce que joue la sortie principale, avec son niveau et son délai.")
            AudioRow {
                label: page.t("Activer")
                SorelCheckBox {
                    objectName: "ndiSwitch"
                    checked: page.model.ndiEnabled
                    onToggled: { const on = checked; checked = Qt.binding(() => page.model.ndiEnabled); page.model.setNdiEnabled(on) }
                }
            }
            AudioRow {
                label: page.t("Niveau")
                LevelControl {
                    objectName: "ndiLevel"
                    db: page.model.ndiDb
                    valueText: page.model.ndiLevelText
                    handler: page.model.ndiEnabled ? (db) => page.model.setNdiDb(db) : null
                }
            }
            AudioRow {
                label: page.t("Délai")
                NumberField {
                    objectName: "ndiDelayField"
                    value: page.model.ndiDelayMs
                    minimum: 0
                    maximum: 5000
                    suffix: "ms"
                    tip: page.t("Retarde le son des flux (pour l'aligner sur l'image chez le récepteur)")
                    handler: page.model.ndiEnabled ? (ms) => page.model.setNdiDelayMs(ms) : null
                }
            }
            Text {
                objectName: "ndiStatus"
                visible: page.model.ndiEnabled
                textFormat: Text.PlainText
                width: parent.width
                text: page.model.ndiStatus
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }

        Row {
            width: parent.width
            spacing: 8
            SorelIcon { name: "info_circle"; size: 18; color: Theme.muted }
            Text {
                objectName: "browserSoundNote"
                width: parent.width - 26
                textFormat: Text.PlainText
                text: page.t("Le son des pages web (navigateur) sort toujours sur l'appareil par défaut de Windows : ces réglages ne s'y appliquent pas (il part tout de même sur les flux NDI).")
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }
    }

    AudioRoutingDialog {
        id: routingDialog
        model: page.model
        page: page
    }

    // A card with its title, its description and its rows.
    component AudioGroup: Rectangle {
        id: group
        property string title
        property string description
        default property alias rows: rowsColumn.data
        width: column.width
        implicitHeight: groupColumn.implicitHeight + 32
        radius: 14
        color: Theme.surface
        border.color: Theme.border
        Column {
            id: groupColumn
            x: 16
            y: 16
            width: group.width - 32
            spacing: 10
            Text { textFormat: Text.PlainText; text: group.title; color: Theme.text; font.pixelSize: 16; font.weight: Font.DemiBold }
            Text { textFormat: Text.PlainText; width: parent.width; text: group.description; color: Theme.muted
                   font.pixelSize: 13; wrapMode: Text.WordWrap }
            Column { id: rowsColumn; width: parent.width; spacing: 10 }
        }
    }

    // A label in a column 150 px wide, the control in the rest, and an optional button 12 px after it.
    component AudioRow: Item {
        id: row
        property string label
        property Component trailing: null
        default property alias control: slot.data
        width: parent ? parent.width : 0
        implicitHeight: Math.max(40, slot.childrenRect.height)
        Text {
            textFormat: Text.PlainText
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.text
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        Item {
            id: slot
            x: 150
            width: row.width - 150 - (trailingSlot.item ? trailingSlot.item.width + 12 : 0)
            height: row.height
        }
        Loader {
            id: trailingSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.trailing
        }
    }

    // A drop-down of {value, text} entries over the row's width; texts too long end in an ellipsis.
    component DeviceMenu: PlainComboBox {
        id: menu
        property var entries: []
        property string selected
        signal chosen(string value)
        width: parent ? parent.width : 0
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        model: entries
        textRole: "text"
        valueRole: "value"
        currentIndex: entries.findIndex(e => e.value === selected)
        onActivated: (index) => menu.chosen(valueAt(index))
    }

    // A whole-number field: digits with an optional leading minus, committed on Enter and when the focus
    // leaves; disabled without a handler.
    component NumberField: TextField {
        id: field
        property int value
        property int minimum
        property int maximum
        property string suffix
        property string tip
        property var handler: null
        function commit() {
            const result = page.model.commitNumber(text, value, minimum, maximum)
            text = result.text
            if (result.changed && handler)
                handler(result.value)
        }
        width: 110
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        horizontalAlignment: TextInput.AlignRight
        rightPadding: suffixText.width + 14
        enabled: handler !== null
        validator: RegularExpressionValidator { regularExpression: /^-?\d*$/ }
        Component.onCompleted: text = String(value)
        onValueChanged: if (!activeFocus) text = String(value)
        onAccepted: commit()
        onActiveFocusChanged: if (!activeFocus) commit()
        Text {
            id: suffixText
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: field.suffix
            color: Theme.muted
            font.pixelSize: 13
        }
        PlainToolTip { visible: field.hovered && field.tip !== ""; text: field.tip; delay: 400 }
    }

    // A level from -60 to 6 dB: a slider in steps of 0.5 dB with its label, then a field of whole levels.
    component LevelControl: Item {
        id: level
        property real db
        property string valueText
        property var handler: null
        width: parent ? parent.width : 0
        implicitHeight: 40
        SorelSlider {
            id: slider
            objectName: level.objectName + "_slider"
            anchors.left: parent.left
            anchors.right: label.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            from: -60
            to: 6
            stepSize: 0.5
            snapMode: Slider.SnapAlways
            enabled: level.handler !== null
            value: Math.max(-60, Math.min(6, level.db))
            onMoved: level.handler(value)
        }
        Text {
            id: label
            objectName: level.objectName + "_label"
            textFormat: Text.PlainText
            width: 70
            anchors.right: levelField.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: level.valueText
            color: level.handler !== null ? Theme.text : Theme.muted
            font.pixelSize: 13
        }
        NumberField {
            id: levelField
            objectName: level.objectName + "_field"
            anchors.right: parent.right
            value: Math.round(level.db)
            minimum: -60
            maximum: 6
            suffix: "dB"
            handler: level.handler
        }
    }
}
