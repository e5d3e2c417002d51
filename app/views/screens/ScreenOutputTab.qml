import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The output tab: where the output goes (a display, automatic, an NDI stream or reserved), its NDI stream name
// and the runtime's presence, its backdrop, and the advanced corrections (colour, corners).
ColumnLayout {
    id: tab
    property var model
    property var dialog
    // The editor's tab row, which the colour dialog leaves in sight.
    property Item tabRow: null
    readonly property var output: model ? model.selected : ({})
    spacing: 2

    function openCustomSize() { customSize.ask() }

    Component.onCompleted: model.checkNdiRuntime()

    FormSectionTitle { Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; gap: 0; text: tab.dialog.tr("Destination") }
    FormField {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        label: tab.dialog.tr("Sortie vidéo")
        hint: tab.dialog.tr("Écran branché (plein écran pendant la projection), flux réseau NDI ou réservé. Deux sorties sur le même écran : seule la première est affichée.")
        Row {
            spacing: 4
            Button {
                id: destination
                objectName: "destinationButton"
                width: Math.min(implicitWidth, 280)
                background: Rectangle { radius: 8; color: Theme.surface; border.color: Theme.border }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: (tab.output.label || "") + "  ▾"
                    elide: Text.ElideMiddle
                    color: Theme.text
                    font.pixelSize: 13
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: destinations.visible ? destinations.close() : destinations.popup(destination, 0, destination.height)
            }
            ToolButton {
                objectName: "refreshDisplays"
                text: "⟳"
                ToolTip.visible: hovered
                ToolTip.text: tab.dialog.tr("Actualiser la liste des écrans")
                onClicked: tab.model.refreshDisplays()
            }
        }
    }

    SorelMenu {
        id: destinations
        objectName: "destinationMenu"
        SorelMenuItem { text: tab.dialog.tr("Automatique (premier écran secondaire)"); onTriggered: tab.model.chooseAutomatic() }
        Repeater {
            model: tab.model.displayLabels
            SorelMenuItem {
                required property int index
                required property string modelData
                text: modelData
                onTriggered: tab.model.chooseDisplay(index)
            }
        }
        MenuSeparator {}
        SorelMenu {
            title: tab.dialog.tr("Flux NDI")
            Repeater {
                model: tab.model.ndiFormats
                SorelMenuItem {
                    required property int index
                    required property string modelData
                    text: modelData
                    onTriggered: tab.model.chooseNdiFormat(index)
                }
            }
            MenuSeparator {}
            SorelMenuItem { objectName: "customSizeEntry"; text: tab.dialog.tr("Taille personnalisée…"); onTriggered: tab.openCustomSize() }
        }
        MenuSeparator {}
        SorelMenuItem { text: tab.dialog.tr("Réservé (non configuré)"); onTriggered: tab.model.chooseReserved() }
    }

    // NDI settings.
    ColumnLayout {
        visible: tab.output.kind === "ndi"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 2
        FormField {
            Layout.fillWidth: true
            label: tab.dialog.tr("Nom du flux")
            hint: tab.dialog.tr("Nom vu dans OBS, vMix… (Entrée pour valider)")
            TextField {
                objectName: "ndiNameField"
                width: 260
                text: tab.output.ndiName || ""
                font.pixelSize: 13
                onAccepted: tab.model.setNdiName(text)
            }
        }
        FormField {
            Layout.fillWidth: true
            label: tab.dialog.tr("Format")
            Text { textFormat: Text.PlainText; text: tab.output.formatLabel || ""; color: Theme.text; font.pixelSize: 13; height: 36; verticalAlignment: Text.AlignVCenter }
        }
        Rectangle {
            id: ndiBox
            objectName: "ndiStatus"
            Layout.fillWidth: true
            Layout.preferredHeight: status.implicitHeight + 16
            radius: 8
            readonly property bool ready: tab.model.ndiRuntime !== ""
            color: ready ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
                         : Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.1)
            RowLayout {
                id: status
                anchors { fill: parent; margins: 8 }
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignTop
                    text: ndiBox.ready ? "✓" : "⚠"
                    color: ndiBox.ready ? Theme.accent : Theme.error
                    font.pixelSize: 15
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font.pixelSize: 12
                    text: ndiBox.ready
                        ? tab.dialog.tr("NDI prêt ({chemin})", { chemin: tab.model.ndiRuntime })
                        : tab.model.ndiRuntimeMissingText
                }
                FormHint {
                    Layout.alignment: Qt.AlignTop
                    visible: ndiBox.ready
                    tip: tab.dialog.tr("Les images ne sont calculées que lorsqu'un récepteur est connecté. Fond « Transparent » : le flux garde la transparence (incrustation).")
                }
            }
        }
    }

    FormSectionTitle { Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; text: tab.dialog.tr("Fond") }
    Row {
        Layout.leftMargin: 16
        spacing: 8
        CompactChoice {
            id: backdrop
            objectName: "backdropChoice"
            readonly property var names: ["projection", "transparent", "color"]
            anchors.verticalCenter: parent.verticalCenter
            labels: [tab.dialog.tr("Projection"), tab.dialog.tr("Transparent"), tab.dialog.tr("Couleur unie")]
            index: Math.max(0, names.indexOf(tab.output.backdrop))
            onChosen: (i) => tab.model.setBackdrop(names[i])
        }
        Rectangle {
            objectName: "screenColorSwatch"
            visible: tab.output.backdrop === "color"
            width: 40
            height: 26
            radius: 6
            color: tab.output.screenColor || "green"
            border.color: Theme.border
            HoverHandler { id: swatchHover }
            ToolTip.visible: swatchHover.hovered
            ToolTip.text: tab.dialog.tr("Choisir la couleur")
            TapHandler { onTapped: colorDialog.pickColor(tab.output.screenColor, false, (picked) => { if (picked) tab.model.setScreenColor(picked) }) }
        }
    }

    // Advanced.
    Rectangle { Layout.fillWidth: true; Layout.topMargin: 12; height: 1; color: Theme.border }
    Item {
        objectName: "advancedRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        id: advancedRow
        readonly property bool modified: !tab.output.colorNeutral || !tab.output.pinIdentity
        RowLayout {
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            spacing: 6
            Text { textFormat: Text.PlainText; text: tab.dialog.advancedOpen ? "▾" : "▸"; color: Theme.text; font.pixelSize: 13 }
            Text { text: tab.dialog.tr("Avancé"); color: Theme.text; font.pixelSize: 13; font.weight: Font.DemiBold }
            Text { text: tab.dialog.tr("Couleur, coins"); color: Theme.muted; font.pixelSize: 13 }
            Rectangle {
                objectName: "modifiedDot"
                visible: !tab.dialog.advancedOpen && advancedRow.modified
                width: 7; height: 7; radius: 3.5
                color: Theme.accent
                HoverHandler { id: dotHover }
                ToolTip.visible: dotHover.hovered
                ToolTip.text: tab.dialog.tr("Réglages modifiés")
            }
            Item { Layout.fillWidth: true }
        }
        TapHandler { onTapped: tab.dialog.advancedOpen = !tab.dialog.advancedOpen }
    }
    ColumnLayout {
        visible: tab.dialog.advancedOpen
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 2
        FormSectionTitle {
            Layout.fillWidth: true
            gap: 4
            text: tab.dialog.tr("Couleur")
            Button {
                objectName: "resetColor"
                flat: true
                text: tab.dialog.tr("Rétablir")
                enabled: !tab.output.colorNeutral
                onClicked: tab.model.resetColor()
            }
        }
        Repeater {
            model: [
                { label: "Luminosité", field: "brightness" },
                { label: "Contraste", field: "contrast" },
                { label: "Saturation", field: "saturation" }
            ]
            FormField {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                label: tab.dialog.tr(modelData.label)
                RowLayout {
                    width: parent.width
                    SorelSlider {
                        objectName: "colorSlider_" + modelData.field
                        Layout.fillWidth: true
                        from: tab.model.sliderMinimum(index)
                        to: tab.model.sliderMaximum(index)
                        value: Math.max(from, Math.min(to, tab.output[modelData.field]))
                        onMoved: tab.model.setColor(index, value)
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 48
                        horizontalAlignment: Text.AlignRight
                        text: tab.model.percentLabel(tab.output[modelData.field])
                        color: Theme.text
                        font.pixelSize: 12
                    }
                }
            }
        }
        FormSectionTitle {
            Layout.fillWidth: true
            text: tab.dialog.tr("Coins")
            hint: tab.dialog.tr("Corrige un projecteur de biais ou un écran incliné : faites glisser les poignées de l'aperçu. Activez les mires pour ajuster sur place.")
            Button {
                objectName: "resetCorners"
                flat: true
                text: tab.dialog.tr("Rétablir les coins")
                enabled: !tab.output.pinIdentity
                onClicked: tab.model.resetCorners()
            }
        }
    }
    Item { Layout.preferredHeight: 16 }

    CustomSizeDialog { id: customSize; model: tab.model; dialog: tab.dialog }
    ColorDialog { id: colorDialog; title: tab.dialog.tr("Couleur unie de l'écran"); clearOf: tab.tabRow }
}
