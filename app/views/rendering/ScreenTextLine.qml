// One line of the announcements layer's own texts in the screen style: the projection's font, heavy, in the
// style's colour, with a line height of 1.15. The texts are the user's (captions, ticker messages): plain text.
import QtQuick

Text {
    // The planner's screen style.
    property var look: ({})

    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    color: look.color || "white"
    font.family: look.family || ""
    font.weight: look.weight || Font.DemiBold
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.15
}
