import QtQuick
import LaSorel.Ui

// The repeat mode of the media players (0 off, 1 this file, 2 the whole list): each press asks for the next mode,
// off, one, all, then off again. Its tooltip is the mode's label, given translated.
ToolIconButton {
    id: button
    objectName: "repeatButton"
    property int mode: 0
    property string label
    signal modeAsked(int mode)
    glyph: mode === 1 ? Glyphs.repeatOnce : Glyphs.repeat
    selected: mode !== 0
    tooltip: label
    onClicked: modeAsked((mode + 1) % 3)
    PlainToolTip { visible: button.hovered && button.label !== ""; text: button.label; delay: 400 }
}
