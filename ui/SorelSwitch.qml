import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// The switch of every page: a rounded track whose round knob slides right when on. On: the accent track with a
// light knob. Off: an outlined track with a knob in the muted colour, which stands out from the card (≥ 3:1).
T.Switch {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 8
    hoverEnabled: true

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 40
        implicitHeight: 22
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.accent : (control.hovered ? Theme.accentSoft : "transparent")
        border.width: control.checked ? 0 : 2
        border.color: Theme.muted
        opacity: control.enabled ? 1 : 0.45
        Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 120 } }

        Rectangle {
            objectName: "switchKnob"
            readonly property real side: control.checked ? 16 : 12
            width: side
            height: side
            radius: side / 2
            x: control.checked ? parent.width - width - 3 : 5
            y: (parent.height - height) / 2
            color: control.checked ? "white" : Theme.muted
            Behavior on x { enabled: Theme.animationsEnabled; NumberAnimation { duration: 120 } }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.text
        opacity: control.enabled ? 1 : 0.45
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
