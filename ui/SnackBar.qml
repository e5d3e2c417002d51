import QtQuick
import LaSorel.Ui

// The one-line message at the bottom of the window; a new message replaces the one on screen.
Rectangle {
    id: snack
    objectName: "snackBar"
    property alias text: snackText.text
    property int duration: 4000

    function show(message) {
        snackText.text = message
        visible = true
        hideTimer.restart()
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: Math.min(parent ? parent.width - 48 : 400, snackText.implicitWidth + 32)
    height: snackText.implicitHeight + 20
    radius: 8
    color: Theme.surface
    border.color: Theme.border
    visible: false
    z: 100
    Text {
        id: snackText
        anchors.centerIn: parent
        width: parent.width - 32
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    Timer { id: hideTimer; interval: snack.duration; onTriggered: snack.visible = false }
}
