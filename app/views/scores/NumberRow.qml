import QtQuick
import LaSorel.Ui

// A whole number between a minus and a plus button, after its label; the buttons are enabled as the ribbon says.
Row {
    id: row
    property string label
    property int value
    property bool canDecrease: false
    property bool canIncrease: false
    signal stepped(int delta)

    height: 24
    spacing: 2
    Text {
        width: 118
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    SmallButton {
        objectName: "minus"
        implicitWidth: 24
        implicitHeight: 24
        glyph: Glyphs.minus
        enabled: row.canDecrease
        onClicked: row.stepped(-1)
    }
    Text {
        width: 30
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: row.value
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.bold: true
    }
    SmallButton {
        objectName: "plus"
        implicitWidth: 24
        implicitHeight: 24
        glyph: Glyphs.plus
        enabled: row.canIncrease
        onClicked: row.stepped(1)
    }
}
