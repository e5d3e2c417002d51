import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A line 24 high of the ribbon: a small icon and a label. Without an action it is muted and ignores taps.
AbstractButton {
    id: tool
    property string glyph
    property string label
    property bool selected: false

    implicitWidth: row.implicitWidth + 12
    implicitHeight: 24
    hoverEnabled: true
    Accessible.name: label

    background: Rectangle {
        radius: 4
        color: tool.selected ? Theme.accentSoft : tool.hovered && tool.enabled ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
    contentItem: Row {
        id: row
        spacing: 6
        leftPadding: 6
        GlyphIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: tool.glyph !== "" ? tool.glyph : Glyphs.tray
            size: 16
            color: !tool.enabled ? Theme.disabled : tool.selected ? Theme.accent : Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tool.label
            textFormat: Text.PlainText
            color: tool.enabled ? Theme.text : Theme.disabled
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
}
