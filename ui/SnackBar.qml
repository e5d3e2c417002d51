import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The one-line message at the bottom of the window; a new message replaces the one on screen. A message with an
// action (one or two) stays until an action is used or the message dismissed; the others go after `duration`.
Rectangle {
    id: snack
    objectName: "snackBar"
    property alias text: snackText.text
    property string actionText: ""
    property string secondActionText: ""
    property int duration: 6000
    signal actionTriggered()
    signal secondActionTriggered()
    signal dismissed()

    function show(message, action) {
        showActions(message, action, "")
    }
    function showActions(message, action, secondAction) {
        snackText.text = message
        actionText = action || ""
        secondActionText = actionText !== "" ? (secondAction || "") : ""
        visible = true
        if (actionText === "")
            hideTimer.restart()
        else
            hideTimer.stop()
    }
    function hide() {
        hideTimer.stop()
        visible = false
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: Math.min(parent ? parent.width - 48 : 400, row.implicitWidth + 32)
    height: Math.max(snackText.implicitHeight, actionButton.visible ? actionButton.implicitHeight : 0) + 20
    radius: 8
    color: Theme.surface
    border.color: Theme.border
    visible: false
    z: 100
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Text {
            id: snackText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, (snack.parent ? snack.parent.width - 48 : 400) - 32
                            - (actionButton.visible ? actionButton.width + closeButton.width + 24 : 0)
                            - (secondButton.visible ? secondButton.width + 12 : 0))
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Button {
            id: actionButton
            objectName: "snackAction"
            anchors.verticalCenter: parent.verticalCenter
            visible: snack.actionText !== ""
            flat: true
            text: snack.actionText
            palette.buttonText: Theme.accent
            onClicked: { snack.hide(); snack.actionTriggered() }
        }
        Button {
            id: secondButton
            objectName: "snackSecondAction"
            anchors.verticalCenter: parent.verticalCenter
            visible: snack.secondActionText !== ""
            flat: true
            text: snack.secondActionText
            palette.buttonText: Theme.accent
            onClicked: { snack.hide(); snack.secondActionTriggered() }
        }
        ToolButton {
            id: closeButton
            objectName: "snackDismiss"
            anchors.verticalCenter: parent.verticalCenter
            visible: actionButton.visible
            text: "✕"
            onClicked: { snack.hide(); snack.dismissed() }
        }
    }
    Timer { id: hideTimer; interval: snack.duration; onTriggered: snack.visible = false }
}
