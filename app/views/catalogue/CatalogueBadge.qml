import QtQuick
import LaSorel.Ui

// A round black badge at alpha 0x99 holding a white icon.
Rectangle {
    property string glyph
    width: 26
    height: 26
    radius: 13
    color: "#99000000"
    GlyphIcon { anchors.centerIn: parent; glyph: parent.glyph; size: 18; color: "white" }
}
