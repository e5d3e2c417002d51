import QtQuick
import LaSorel.Ui

// The title of a group of the filter panel, in capitals.
Text {
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: 11
    font.bold: true
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.8
    color: Theme.muted
}
