import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The position of the message being played, with the elapsed time on the left and the duration on the right.
// While the handle is dragged the left label follows it; the player seeks once, on release.
Item {
    id: slider
    objectName: "positionSlider"
    property real position: 0 // milliseconds
    property real duration: 0 // milliseconds; zero or less when unknown
    property var dragged: undefined // milliseconds while a drag is under way
    signal seek(int milliseconds)

    readonly property real maximum: duration > 0 ? duration : 1
    readonly property real shown: Math.max(0, Math.min(maximum, dragged !== undefined ? dragged : position))
    implicitHeight: bar.implicitHeight

    Text {
        textFormat: Text.PlainText
        id: elapsed
        objectName: "elapsedLabel"
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        text: Theme.formatDuration(Math.round(slider.shown))
        color: Theme.text
        font.pixelSize: 12
    }
    SorelSlider {
        id: bar
        objectName: "positionBar"
        anchors { left: elapsed.right; right: total.left; leftMargin: 8; rightMargin: 8; verticalCenter: parent.verticalCenter }
        from: 0
        to: slider.maximum
        value: slider.shown
        onMoved: slider.dragged = value
        onPressedChanged: {
            if (pressed) {
                slider.dragged = value
            } else if (slider.dragged !== undefined) {
                const end = Math.round(slider.dragged)
                slider.dragged = undefined
                slider.seek(end)
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        id: total
        objectName: "durationLabel"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        text: Theme.formatDuration(Math.max(0, slider.duration))
        color: Theme.text
        font.pixelSize: 12
    }
}
