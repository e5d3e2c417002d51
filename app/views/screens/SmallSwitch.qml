import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A switch scaled down to 36 x 22 px; `toggled(on)` reports the new value, the caller stores it.
Item {
    id: small
    property bool checked: false
    property string tooltip
    signal toggled(bool on)
    implicitWidth: 36
    implicitHeight: 22

    SorelSwitch {
        id: control
        objectName: small.objectName + "_switch"
        anchors.centerIn: parent
        scale: Math.min(36 / Math.max(1, implicitWidth), 22 / Math.max(1, implicitHeight))
        checked: small.checked
        padding: 0
        onToggled: { const on = checked; checked = Qt.binding(() => small.checked); small.toggled(on) }
        ToolTip.visible: hovered && small.tooltip !== ""
        ToolTip.text: small.tooltip
    }
}
