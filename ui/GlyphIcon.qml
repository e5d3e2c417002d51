import QtQuick
import LaSorel.Ui

// One glyph of the icon font: linear, or bold when `filled` (a toggle that is on).
Text {
    textFormat: Text.PlainText
    property string glyph: Glyphs.tray
    property real size: 20
    property bool filled: false

    text: glyph
    font.family: filled ? Glyphs.boldFamily : Glyphs.linearFamily
    font.pixelSize: size
    color: Theme.muted
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
