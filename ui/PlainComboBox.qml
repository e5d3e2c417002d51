import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The combo box of every page, in the theme's colours: a rounded field with a caret, and a list of choices drawn as
// plain text (names from files, the system or the user may hold markup, which the style's own labels would draw as
// such and fetch the images of).
ComboBox {
    id: box
    hoverEnabled: true
    delegate: ItemDelegate {
        id: choice
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        font.weight: box.currentIndex === index ? Font.DemiBold : Font.Normal
        contentItem: Text {
            text: box.textAt(choice.index)
            textFormat: Text.PlainText
            font: choice.font
            color: box.currentIndex === choice.index ? Theme.accent : Theme.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: choice.highlighted ? Theme.accentSoft : "transparent"
        }
    }
    indicator: GlyphIcon {
        x: box.mirrored ? box.leftPadding : box.width - width - 10
        y: box.topPadding + (box.availableHeight - height) / 2
        glyph: Glyphs.caretDown
        size: 14
        color: Theme.muted
    }
    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 34
        radius: 8
        color: box.flat && !box.hovered && !box.down ? "transparent" : Theme.surface
        border.width: box.flat ? 0 : 1
        border.color: box.visualFocus ? Theme.accent : Theme.border
        opacity: box.enabled ? 1 : 0.45
    }
    popup.background: Rectangle {
        color: Theme.panel
        border.color: Theme.border
        radius: 8
    }
}
