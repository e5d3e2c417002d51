import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A bordered drop-down of the ribbon over [{value, text}] entries: it shows the entry whose value is `value`
// (none when no entry has it) and hands back only entry values. 32 high, 26 when compact.
Rectangle {
    id: dropdown
    property var value
    property var entries: []
    property real fixedWidth: 0
    property bool compact: false
    property string tooltip
    signal chosen(var value)

    function indexOf(value) {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].value === value)
                return i
        return -1
    }

    implicitWidth: fixedWidth > 0 ? fixedWidth : box.implicitWidth
    implicitHeight: compact ? 26 : 32
    color: "transparent"
    border.color: Theme.border
    radius: 4

    PlainComboBox {
        id: box
        anchors.fill: parent
        readonly property ThemePalette themePalette: ThemePalette { target: box }
        flat: true
        model: dropdown.entries
        textRole: "text"
        currentIndex: dropdown.indexOf(dropdown.value)
        displayText: currentIndex >= 0 ? currentText : ""
        font.family: Theme.fontFamily
        font.pixelSize: 13
        leftPadding: 6
        rightPadding: 18
        indicator: GlyphIcon {
            x: box.width - width - 4
            y: (box.height - height) / 2
            glyph: Glyphs.caretDown
            size: 12
            color: Theme.muted
        }
        onActivated: (index) => {
            if (index >= 0 && index < dropdown.entries.length)
                dropdown.chosen(dropdown.entries[index].value)
        }
        hoverEnabled: true
        PlainToolTip {
            visible: box.hovered && dropdown.tooltip !== "" && !box.popup.visible
            text: dropdown.tooltip
        }
    }
}
