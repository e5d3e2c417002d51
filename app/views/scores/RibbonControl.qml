import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One control of the ribbon's band, drawn for its `RibbonTool`'s kind. Everything it shows comes from the tool;
// what it hands back goes to the ribbon by the tool's id.
Loader {
    id: control
    // The `RibbonTool` and the `ScoreRibbon`.
    property QtObject tool
    property var ribbon
    objectName: tool ? "ribbon:" + tool.id : ""

    function tap() { control.ribbon.tap(control.tool.id) }
    function choose(value) { control.ribbon.choose(control.tool.id, value) }

    readonly property var player: ribbon ? ribbon.player : null
    readonly property bool playing: player ? player.playing : false
    readonly property bool paused: player ? player.paused : false
    readonly property bool preparing: player ? player.preparing : false

    sourceComponent: {
        switch (tool ? tool.kind : "") {
        case "bigTool": return bigTool
        case "smallTool": return smallTool
        case "smallButton": return smallButton
        case "dropdown": return dropdown
        case "fontRow": return fontRow
        case "numberRow": return numberRow
        case "headerTile": return headerTile
        case "label": return label
        case "slider": return slider
        case "chip": return chip
        case "voiceRow": return voiceRow
        case "field": return field
        case "playTool": return playTool
        case "stopTool": return stopTool
        }
        return null
    }

    Component {
        id: bigTool
        BigTool {
            glyph: Glyphs[control.tool.icon] || ""
            label: control.tool.text
            tooltip: control.tool.tooltip
            selected: control.tool.selected
            enabled: control.tool.enabled
            accentColor: control.tool.accent !== "" ? control.tool.accent : "transparent"
            onClicked: control.tap()
        }
    }
    Component {
        id: playTool
        BigTool {
            glyph: control.playing && !control.paused ? Glyphs.pause : Glyphs.play
            label: control.ribbon.playLabel(control.playing, control.paused)
            tooltip: control.tool.tooltip
            enabled: control.tool.enabled && !control.preparing
            accentColor: control.playing && !control.paused ? control.tool.accent : "transparent"
            onClicked: control.tap()
        }
    }
    Component {
        id: stopTool
        BigTool {
            glyph: Glyphs[control.tool.icon] || ""
            label: control.tool.text
            tooltip: control.tool.tooltip
            enabled: control.tool.enabled && control.playing
            onClicked: control.tap()
        }
    }
    Component {
        id: smallTool
        SmallTool {
            glyph: Glyphs[control.tool.icon] || ""
            label: control.tool.text
            selected: control.tool.selected
            enabled: control.tool.enabled
            onClicked: control.tap()
        }
    }
    Component {
        id: smallButton
        SmallButton {
            glyph: Glyphs[control.tool.icon] || ""
            tooltip: control.tool.tooltip
            enabled: control.tool.enabled
            onClicked: control.tap()
        }
    }
    Component {
        id: dropdown
        RibbonDropdown {
            value: control.tool.value
            entries: control.tool.entries
            fixedWidth: control.tool.width
            compact: control.tool.hint === "compact"
            tooltip: control.tool.tooltip
            onChosen: (value) => control.choose(value)
        }
    }
    Component {
        id: fontRow
        FontRow {
            readonly property var font: control.tool.value
            label: control.tool.text
            family: font.family
            size: font.size
            families: control.ribbon.fontFamilies(font.family)
            sizes: control.ribbon.fontSizes(font.size)
            hasBold: font.bold !== undefined
            bold: font.bold === true
            hasItalic: font.italic !== undefined
            italic: font.italic === true
            boldTip: control.ribbon.text("Gras")
            italicTip: control.ribbon.text("Italique")
            onFamilyChosen: (family) => control.choose({ field: "family", value: family })
            onSizeChosen: (size) => control.choose({ field: "size", value: size })
            onBoldChosen: (on) => control.choose({ field: "bold", value: on })
            onItalicChosen: (on) => control.choose({ field: "italic", value: on })
        }
    }
    Component {
        id: numberRow
        NumberRow {
            label: control.tool.text
            value: control.tool.value
            canDecrease: control.tool.canDecrease
            canIncrease: control.tool.canIncrease
            onStepped: (delta) => control.ribbon.step(control.tool.id, delta)
        }
    }
    Component {
        id: headerTile
        HeaderStyleTile {
            label: control.tool.text
            description: control.tool.tooltip
            selected: control.tool.selected
            miniature: control.ribbon.miniature(control.tool.value)
            onClicked: control.tap()
        }
    }
    Component {
        id: label
        Text {
            text: control.tool.text
            textFormat: Text.PlainText
            height: 24
            verticalAlignment: Text.AlignVCenter
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.bold: true
            HoverHandler { id: labelHover }
            PlainToolTip { visible: labelHover.hovered && control.tool.tooltip !== ""; text: control.tool.tooltip }
        }
    }
    Component {
        id: slider
        SorelSlider {
            width: control.tool.width
            height: 24
            from: control.tool.minimum
            to: control.tool.maximum
            stepSize: 1
            value: control.tool.value
            onMoved: control.choose(Math.round(value))
            onPressedChanged: if (!pressed) control.ribbon.release(control.tool.id)
        }
    }
    Component {
        id: chip
        AbstractButton {
            id: chipButton
            implicitWidth: chipText.implicitWidth + 14
            implicitHeight: 26
            hoverEnabled: true
            Accessible.name: control.tool.tooltip
            background: Rectangle {
                radius: 13
                color: control.tool.selected ? Theme.accentSoft : "transparent"
                border.color: control.tool.selected ? Theme.accent : Theme.border
            }
            contentItem: Text {
                id: chipText
                text: control.tool.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: control.tool.selected ? Theme.accent : Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            onClicked: control.tap()
            PlainToolTip { visible: chipButton.hovered; text: control.tool.tooltip }
        }
    }
    Component {
        id: voiceRow
        Row {
            spacing: 4
            height: 24
            InlineField {
                objectName: "voiceName"
                fieldWidth: 34
                value: control.tool.value.name
                hint: control.tool.hint
                font.bold: true
                font.pixelSize: 13
                onEdited: (text) => control.choose({ name: text })
            }
            RibbonDropdown {
                objectName: "voiceOctave"
                fixedWidth: 80
                compact: true
                height: 24
                value: control.tool.value.octave
                entries: control.tool.entries
                onChosen: (value) => control.choose({ octave: value })
            }
        }
    }
    Component {
        id: field
        Rectangle {
            width: control.tool.width + 8
            height: 30
            radius: 4
            color: "transparent"
            border.color: Theme.border
            InlineField {
                anchors.centerIn: parent
                fieldWidth: control.tool.width
                value: control.tool.value
                hint: control.tool.hint
                onEdited: (text) => control.choose(text)
            }
        }
    }
}
