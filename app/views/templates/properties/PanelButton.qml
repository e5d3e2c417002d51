import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// An outlined button of the panel with an icon before its label; a tonal one is filled with the soft accent.
Button {
    id: button
    property string glyph
    property int iconSize: 16
    property bool tonal: false
    Layout.alignment: Qt.AlignLeft
    contentItem: RowLayout {
        spacing: 6
        GlyphIcon { visible: button.glyph !== ""; glyph: button.glyph; size: button.iconSize; color: Theme.text }
        Text { text: button.text; font.pixelSize: 13; color: Theme.text }
    }
    background: Rectangle {
        radius: 8
        color: button.pressed || button.tonal ? Theme.accentSoft
               : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        border.color: button.tonal ? "transparent" : Theme.border
    }
}
