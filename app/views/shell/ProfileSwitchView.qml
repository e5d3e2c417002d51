import QtQuick
import QtQuick.Controls

// What the main window shows around a profile switch: while it runs, a plain frame with the logo, a busy
// indicator and the step under way (the application is torn down meanwhile); after a failed switch, the error
// over the profile it fell back to, until dismissed.
Item {
    id: frame
    property bool switching: false
    property string label: ""
    property string error: ""
    property bool dark: true
    signal dismissRequested()

    readonly property color textColor: dark ? "#eef1f4" : "#1b1f24"
    readonly property color mutedColor: dark ? "#9aa3ad" : "#5d6670"
    readonly property color errorColor: "#e5484d"

    Rectangle {
        objectName: "switchingPage"
        anchors.fill: parent
        visible: frame.switching
        color: frame.dark ? "#17181a" : "#e6ebf3"

        Column {
            anchors.centerIn: parent
            spacing: 28
            SorelLogoImage {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 112
                dark: frame.dark
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                BusyIndicator {
                    objectName: "switchIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: frame.switching
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "switchLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: frame.label
                    color: frame.mutedColor
                    font.pixelSize: 13
                }
            }
        }
    }

    Rectangle {
        objectName: "switchError"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        visible: !frame.switching && frame.error.length > 0
        height: errorRow.implicitHeight + 20
        radius: 8
        color: frame.dark ? "#2a1a1c" : "#fbe9ea"
        border.color: frame.errorColor

        Row {
            id: errorRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 12
            TextEdit {
                objectName: "switchErrorText"
                width: parent.width - dismiss.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: frame.error
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: frame.errorColor
                font.pixelSize: 13
            }
            Button {
                id: dismiss
                objectName: "switchErrorDismiss"
                anchors.verticalCenter: parent.verticalCenter
                text: "Fermer"
                flat: true
                palette.windowText: frame.textColor
                onClicked: frame.dismissRequested()
            }
        }
    }
}
