import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The seek row of the media players: elapsed time, a slider and the duration. While the handle is dragged the
// elapsed time follows it and the player is left alone; it seeks once, on release.
Item {
    id: bar
    objectName: "mediaSeekBar"
    property real position: 0 // milliseconds
    property real duration: 0 // milliseconds; zero when unknown
    property var dragged: undefined // milliseconds while a drag is under way
    property color textColor: Theme.text
    signal seek(real milliseconds)

    readonly property real maximum: duration > 0 ? duration : 1
    readonly property real shown: Math.max(0, Math.min(maximum, dragged !== undefined ? dragged : position))
    implicitHeight: slider.implicitHeight
    implicitWidth: 200

    Text {
        id: elapsed
        objectName: "seekElapsed"
        textFormat: Text.PlainText
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        text: Theme.formatDuration(Math.round(bar.shown))
        color: bar.textColor
        font.pixelSize: 12
    }
    SorelSlider {
        id: slider
        objectName: "seekSlider"
        anchors { left: elapsed.right; right: total.left; leftMargin: 8; rightMargin: 8; verticalCenter: parent.verticalCenter }
        from: 0
        to: bar.maximum
        enabled: bar.duration > 0
        value: bar.shown
        onMoved: bar.dragged = value
        onPressedChanged: {
            if (pressed) {
                bar.dragged = value
            } else if (bar.dragged !== undefined) {
                const end = Math.round(bar.dragged)
                bar.dragged = undefined
                bar.seek(end)
            }
        }
    }
    Text {
        id: total
        objectName: "seekTotal"
        textFormat: Text.PlainText
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        text: Theme.formatDuration(Math.max(0, bar.duration))
        color: bar.textColor
        font.pixelSize: 12
    }
}
