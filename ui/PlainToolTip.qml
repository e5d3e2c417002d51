import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A tooltip whose text is drawn as plain text in the theme's colours: tooltips name outputs, layers and other
// things that come from files, so their text is never read as markup.
ToolTip {
    id: tip
    contentItem: Text { text: tip.text; textFormat: Text.PlainText; color: Theme.text }
    background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 4 }
}
