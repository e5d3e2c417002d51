import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The small three-dot button that opens a row's menu.
AbstractButton {
    id: button
    property string tooltip
    implicitWidth: 26
    implicitHeight: 26
    hoverEnabled: true
    Accessible.name: tooltip
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    background: Rectangle {
        radius: 8
        color: button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
    }
    contentItem: Text {
        text: "⋯"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 16
        font.bold: true
        color: Theme.muted
    }
}
