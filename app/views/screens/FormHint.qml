import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A small muted information sign whose text shows as a tooltip.
Rectangle {
    property string tip
    width: 15
    height: 15
    radius: 7.5
    color: "transparent"
    border.color: Theme.muted
    Text {
        anchors.centerIn: parent
        text: "i"
        color: Theme.muted
        font.pixelSize: 10
        font.bold: true
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && tip !== ""
    ToolTip.text: tip
    Accessible.name: tip
}
