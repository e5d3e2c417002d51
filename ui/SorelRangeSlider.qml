import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// Two round handles on one track, drawn as `SorelSlider`: the accent fills the range between them.
T.RangeSlider {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            first.implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             first.implicitHandleHeight + topPadding + bottomPadding)
    padding: 6
    hoverEnabled: true

    component Handle: Rectangle {
        required property var node
        x: control.leftPadding + node.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: Theme.accent
        border.width: 2
        border.color: Theme.panel
        scale: node.pressed ? 1.15 : (node.hovered ? 1.08 : 1)
        opacity: control.enabled ? 1 : 0.45
        Behavior on scale { enabled: Theme.animationsEnabled; NumberAnimation { duration: 100 } }
    }
    first.handle: Handle { objectName: "rangeFirstHandle"; node: control.first }
    second.handle: Handle { objectName: "rangeSecondHandle"; node: control.second }

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 160
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        radius: 2
        color: Theme.border
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            x: control.first.position * parent.width
            width: (control.second.position - control.first.position) * parent.width
            height: parent.height
            radius: 2
            color: Theme.accent
        }
    }
}
