// A named icon (catalogue or interface); an unknown name shows an empty box, or the star for a document's icon.
import QtQuick
import LaSorel.Ui

Text {
    textFormat: Text.PlainText
    property string name: ""
    property real size: 22
    // A template's icon element: its catalogue name, the star when this version does not hold it.
    property bool documentIcon: false

    text: documentIcon ? Theme.documentIconGlyph(name) : Theme.iconGlyph(name)
    font.family: documentIcon ? Theme.documentIconFamily(name) : Theme.iconFamily(name)
    font.pixelSize: size
    color: Theme.muted
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
