// A catalogue icon by name; unknown names show the star.
import QtQuick
import LaSorel.Ui

Text {
    textFormat: Text.PlainText
    property string name: "star_1"
    property real size: 22

    text: Theme.iconGlyph(name)
    font.family: Theme.iconFamily(name)
    font.pixelSize: size
    color: Theme.muted
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
