import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// An outlined button with a sign and a label that shows whether its switch is lit; pressing runs the caller's action.
AbstractButton {
    id: toggle
    property bool lit: false
    property string sign
    property string tooltip
    hoverEnabled: true
    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip

    background: Rectangle {
        radius: 8
        color: toggle.lit ? Theme.accentSoft : "transparent"
        border.width: 1
        border.color: toggle.lit ? Theme.accent : Theme.border
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text { textFormat: Text.PlainText; text: toggle.sign; font.pixelSize: 15; color: toggle.lit ? Theme.accent : Theme.text; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; text: toggle.text; font.pixelSize: 13; color: toggle.lit ? Theme.accent : Theme.text; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
