import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A compact icon button of the ribbon, at least 30 by 30, outlined in the border colour.
AbstractButton {
    id: button
    property string glyph
    property string tooltip

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    Accessible.name: tooltip

    background: Rectangle {
        radius: 6
        color: button.hovered && button.enabled ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        border.color: Theme.border
    }
    contentItem: GlyphIcon {
        glyph: button.glyph !== "" ? button.glyph : Glyphs.plus
        size: 16
        color: button.enabled ? Theme.text : Theme.disabled
    }
    PlainToolTip {
        visible: button.hovered && button.tooltip !== ""
        text: button.tooltip
    }
}
