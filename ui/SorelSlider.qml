import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// The slider of every page: a thin rounded track filled with the accent up to a round handle.
T.Slider {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    padding: 6
    hoverEnabled: true
    readonly property bool across: orientation === Qt.Horizontal

    handle: Rectangle {
        objectName: "sliderHandle"
        x: control.leftPadding + (control.across ? control.visualPosition * (control.availableWidth - width)
                                                 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.across ? (control.availableHeight - height) / 2
                                                : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: Theme.accent
        border.width: 2
        border.color: Theme.panel
        scale: control.pressed ? 1.15 : (control.hovered ? 1.08 : 1)
        opacity: control.enabled ? 1 : 0.45
        Behavior on scale { enabled: Theme.animationsEnabled; NumberAnimation { duration: 100 } }
    }

    background: Rectangle {
        x: control.leftPadding + (control.across ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.across ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.across ? 160 : 4
        implicitHeight: control.across ? 4 : 160
        width: control.across ? control.availableWidth : implicitWidth
        height: control.across ? implicitHeight : control.availableHeight
        radius: 2
        color: Theme.border
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            y: control.across ? 0 : control.visualPosition * parent.height
            width: control.across ? control.position * parent.width : parent.width
            height: control.across ? parent.height : control.position * parent.height
            radius: 2
            color: Theme.accent
        }
    }
}
