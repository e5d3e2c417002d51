import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One font of the score: its label, the family and size lists, then bold and italic toggles where the row offers
// them (`hasBold`, `hasItalic`).
Row {
    id: row
    property string label
    property string family
    property real size
    property var families: []
    property var sizes: []
    property bool hasBold: false
    property bool bold: false
    property bool hasItalic: false
    property bool italic: false
    property string boldTip
    property string italicTip
    signal familyChosen(string family)
    signal sizeChosen(real size)
    signal boldChosen(bool on)
    signal italicChosen(bool on)

    height: 24
    spacing: 4
    Text {
        width: 62
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    RibbonDropdown {
        objectName: "family"
        fixedWidth: 150
        compact: true
        height: 24
        value: row.family
        entries: row.families.map(family => ({ value: family, text: family }))
        onChosen: (value) => row.familyChosen(value)
    }
    RibbonDropdown {
        objectName: "size"
        fixedWidth: 62
        compact: true
        height: 24
        value: row.size
        entries: row.sizes
        onChosen: (value) => row.sizeChosen(value)
    }
    component Toggle: AbstractButton {
        id: toggle
        property string glyph
        property bool on: false
        property string tip
        width: 24
        height: 24
        hoverEnabled: true
        Accessible.name: tip
        background: Rectangle { radius: 4; color: toggle.on ? Theme.accentSoft : "transparent" }
        contentItem: GlyphIcon { glyph: toggle.glyph; size: 16; color: toggle.on ? Theme.accent : Theme.text }
        PlainToolTip { visible: toggle.hovered; text: toggle.tip }
    }
    Toggle {
        objectName: "bold"
        visible: row.hasBold
        glyph: Glyphs.bold
        on: row.bold
        tip: row.boldTip
        onClicked: row.boldChosen(!row.bold)
    }
    Toggle {
        objectName: "italic"
        visible: row.hasItalic
        glyph: Glyphs.italic
        on: row.italic
        tip: row.italicTip
        onClicked: row.italicChosen(!row.italic)
    }
}
