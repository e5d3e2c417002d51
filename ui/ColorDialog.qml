import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The colour dialog: a palette and standard colours, or the saturation-value square, the hue bar, the
// hexadecimal field and one row per channel; the current and new colours side by side; "Annuler" and "OK".
// `pickColor(color, alpha, done)` opens it; `done` receives the chosen colour, or null when it is dismissed.
// It is centred in the window, but never over `clearOf` (a tab row it would hide): then it opens below it.
Popup {
    id: dialog
    objectName: "colorDialog"
    property alias alpha: state.alpha
    property int tab: 0
    property var done: null
    property string title: Texts.tr("Couleur", Texts.revision)
    property Item clearOf: null
    // Where the top of the dialog may start: below `clearOf`, measured as it opens.
    property real lowestTop: 0
    readonly property alias state: state
    signal chosen(color color)
    signal dismissed()

    function pickColor(color, withAlpha, callback) {
        state.alpha = withAlpha === true
        state.start(color)
        tab = 0
        done = callback || null
        lowestTop = clearOf && parent ? clearOf.mapToItem(parent, 0, clearOf.height).y + 8 : 0
        open()
    }
    function finish(result) {
        const callback = done
        done = null
        if (result === null)
            dismissed()
        else
            chosen(result)
        if (callback)
            callback(result)
    }

    modal: true
    focus: true
    // 300 px of content inside 12 px of padding on each side: room for the palette's twelve hues a row.
    width: 300 + 24
    padding: 0
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round(Math.max(8, Math.min(parent.height - height - 8,
                                                  Math.max((parent.height - height) / 2, lowestTop)))) : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (done !== null) finish(null)
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }

    ColorDialogState { id: state }

    background: Rectangle { radius: 12; color: Theme.panel; border.color: Theme.border }

    component TabChip: AbstractButton {
        id: chip
        property bool selected: false
        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 8
        background: Rectangle {
            radius: 6
            color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : "transparent"
        }
        contentItem: Text {
            id: label
            text: chip.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13 // 12.5 px, the nearest whole pixel size
            font.weight: chip.selected ? 600 : 400
            color: chip.selected ? Theme.accent : Theme.muted
        }
    }
    component DialogButton: AbstractButton {
        id: dialogButton
        property bool filled: false
        implicitWidth: Math.max(64, buttonText.implicitWidth + 28)
        implicitHeight: 32
        hoverEnabled: true
        background: Rectangle {
            radius: 8
            color: dialogButton.filled ? Theme.accent
                 : dialogButton.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
        }
        contentItem: Text {
            id: buttonText
            text: dialogButton.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: 600
            color: dialogButton.filled ? "white" : Theme.accent
        }
    }
    component Heading: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12 // 11.5 px, the nearest whole pixel size
        font.weight: 600
        color: Theme.muted
        bottomPadding: 4
    }
    component SwatchGrid: Flow {
        id: grid
        property var editing
        property var swatches: []
        width: parent.width
        spacing: 3
        Repeater {
            model: grid.swatches
            Swatch {
                required property var modelData
                color: modelData.color
                size: 20.5
                selected: Qt.colorEqual(modelData.color, grid.editing.color)
                tooltip: "#" + modelData.hex
                onPressed: grid.editing.pick(modelData.color)
            }
        }
    }
    component ChannelRow: RowLayout {
        id: channelRow
        property var editing
        property string label
        property int shift: 0
        property int value: 0
        height: 28
        spacing: 6
        onValueChanged: if (!field.activeFocus && field.text !== String(value)) field.text = String(value)
        Text {
            Layout.preferredWidth: 14
            text: channelRow.label
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.text
        }
        SorelSlider {
            objectName: "channelSlider" + channelRow.shift
            Layout.fillWidth: true
            from: 0
            to: 255
            value: channelRow.value
            onMoved: channelRow.editing.setChannel(channelRow.shift, value)
        }
        TextField {
            id: field
            objectName: "channelField" + channelRow.shift
            Layout.preferredWidth: 44
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 12
            maximumLength: 3
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,3}/ }
            // Set, not bound: a binding would rewrite the digits being typed.
            Component.onCompleted: text = String(channelRow.value)
            onTextEdited: channelRow.editing.typeChannel(channelRow.shift, text)
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        anchors.margins: 0
        Text {
            objectName: "colorDialogTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            text: dialog.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Row {
            Layout.leftMargin: 12
            spacing: 4
            TabChip { objectName: "tabStandard"; text: Texts.tr("Standard", Texts.revision); selected: dialog.tab === 0; onClicked: dialog.tab = 0 }
            TabChip { objectName: "tabAdvanced"; text: Texts.tr("Avancé", Texts.revision); selected: dialog.tab === 1; onClicked: dialog.tab = 1 }
        }
        Column {
            objectName: "standardTab"
            visible: dialog.tab === 0
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8
            Column {
                width: parent.width
                Heading { text: Texts.tr("Couleurs disponibles", Texts.revision) }
                SwatchGrid { objectName: "paletteGrid"; editing: state; swatches: state.paletteSwatches }
            }
            Column {
                width: parent.width
                Heading { text: Texts.tr("Couleurs standard", Texts.revision) }
                SwatchGrid { objectName: "standardGrid"; editing: state; swatches: state.standardSwatches }
            }
        }
        ColumnLayout {
            objectName: "advancedTab"
            visible: dialog.tab === 1
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 150
                spacing: 8
                Item {
                    id: square
                    objectName: "svSquare"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "white" }
                            GradientStop { position: 1; color: state.pureHue }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 1; color: "black" }
                        }
                    }
                    Rectangle {
                        x: state.saturation * square.width - 7.5
                        y: (1 - state.value) * square.height - 7.5
                        width: 15; height: 15; radius: 7.5
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(0, 0, 0, 0.45)
                        Rectangle {
                            anchors.centerIn: parent
                            width: 12; height: 12; radius: 6
                            color: "transparent"
                            border.width: 2
                            border.color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        onPressed: (mouse) => state.pressSquare(mouse.x, mouse.y, width, height)
                        onPositionChanged: (mouse) => state.pressSquare(mouse.x, mouse.y, width, height)
                    }
                }
                Item {
                    id: hueBar
                    objectName: "hueBar"
                    Layout.preferredWidth: 16
                    Layout.fillHeight: true
                    Rectangle {
                        anchors.fill: parent
                        radius: 3
                        gradient: Gradient {
                            GradientStop { position: 0 / 6; color: "#FF0000" }
                            GradientStop { position: 1 / 6; color: "#FFFF00" }
                            GradientStop { position: 2 / 6; color: "#00FF00" }
                            GradientStop { position: 3 / 6; color: "#00FFFF" }
                            GradientStop { position: 4 / 6; color: "#0000FF" }
                            GradientStop { position: 5 / 6; color: "#FF00FF" }
                            GradientStop { position: 6 / 6; color: "#FF0000" }
                        }
                    }
                    Rectangle {
                        x: -1
                        y: state.hue / 360 * hueBar.height - 2
                        width: hueBar.width + 2
                        height: 4
                        color: "transparent"
                        border.width: 1.5
                        border.color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        onPressed: (mouse) => state.pressHueBar(mouse.y, height)
                        onPositionChanged: (mouse) => state.pressHueBar(mouse.y, height)
                    }
                }
            }
            Item { Layout.preferredHeight: 4 }
            TextField {
                id: hexField
                objectName: "hexField"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                leftPadding: 22
                font.family: "monospace"
                font.pixelSize: 13
                placeholderText: state.alpha ? "AARRGGBB" : "RRGGBB"
                maximumLength: 9
                validator: RegularExpressionValidator { regularExpression: /[#0-9a-fA-F]{0,9}/ }
                Component.onCompleted: text = state.hexText
                onTextEdited: state.typeHex(text)
                Text {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "#"
                    font: hexField.font
                    color: Theme.muted
                }
                Connections {
                    target: state
                    function onHexTextChanged() { hexField.text = state.hexText }
                }
            }
            ChannelRow { Layout.fillWidth: true; editing: state; label: Texts.tr("R", Texts.revision); shift: 16; value: state.red }
            ChannelRow { Layout.fillWidth: true; editing: state; label: Texts.tr("V", Texts.revision); shift: 8; value: state.green }
            ChannelRow { Layout.fillWidth: true; editing: state; label: Texts.tr("B", Texts.revision); shift: 0; value: state.blue }
            ChannelRow { Layout.fillWidth: true; editing: state; visible: state.alpha; label: Texts.tr("A", Texts.revision); shift: 24; value: state.opacity }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            spacing: 4
            Swatch {
                objectName: "initialSwatch"
                color: state.initial
                size: 22
                tooltip: Texts.tr("Couleur actuelle", Texts.revision)
                onPressed: state.pick(state.initial)
            }
            GlyphIcon { glyph: Glyphs.arrowRight; size: 16 }
            Swatch {
                objectName: "newSwatch"
                color: state.color
                size: 22
                pressable: false
                tooltip: Texts.tr("Nouvelle couleur", Texts.revision)
            }
            Item { Layout.fillWidth: true }
            DialogButton {
                objectName: "cancelColor"
                text: Texts.tr("Annuler", Texts.revision)
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "acceptColor"
                text: Texts.tr("OK", Texts.revision)
                filled: true
                onClicked: {
                    const result = state.color
                    dialog.finish(result)
                    dialog.close()
                }
            }
        }
    }
}
