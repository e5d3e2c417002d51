import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A tile 74 wide of the ribbon: the icon over a label of two lines at most. Without an action it is muted and
// ignores taps; selected, it stands on the soft accent.
AbstractButton {
    id: tool
    property string glyph
    property string label
    property string tooltip
    property bool selected: false
    property color accentColor: "transparent"
    readonly property bool hasAccent: accentColor.a > 0

    implicitWidth: 74
    implicitHeight: 84
    hoverEnabled: true
    Accessible.name: label

    background: Rectangle {
        radius: 6
        color: tool.selected ? Theme.accentSoft : tool.hovered && tool.enabled ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
    contentItem: Column {
        spacing: 4
        topPadding: 6
        GlyphIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: tool.glyph !== "" ? tool.glyph : Glyphs.tray
            size: 26
            color: !tool.enabled ? Theme.disabled : tool.hasAccent ? tool.accentColor : tool.selected ? Theme.accent : Theme.text
        }
        Text {
            width: tool.width
            text: tool.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 1.1
            color: tool.enabled ? Theme.text : Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
    PlainToolTip {
        visible: tool.hovered && tool.tooltip !== ""
        text: tool.tooltip
    }
}
