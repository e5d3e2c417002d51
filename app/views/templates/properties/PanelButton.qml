import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// An outlined button of the panel with an icon before its label.
Button {
    id: button
    property string glyph
    Layout.alignment: Qt.AlignLeft
    contentItem: RowLayout {
        spacing: 6
        GlyphIcon { visible: button.glyph !== ""; glyph: button.glyph; size: 16; color: Theme.text }
        Text { text: button.text; font.pixelSize: 13; color: Theme.text }
    }
    background: Rectangle {
        radius: 8
        color: button.pressed ? Theme.accentSoft : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        border.color: Theme.border
    }
}
