import QtQuick
import LaSorel.Ui

// The tooltip's text, plain, light on the dark ground.
Text {
    property var tip
    text: tip ? tip.text : ""
    textFormat: Text.PlainText
    color: Theme.palette("dark").text
    font.family: Theme.fontFamily
    font.pixelSize: 12
    wrapMode: Text.Wrap
}
