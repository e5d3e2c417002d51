import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The splash's failure: the step that stopped and its error (selectable), with "Quitter" and "Réessayer". Made by
// the splash only when a step failed, in its colours.
ColumnLayout {
    id: failure
    required property SplashView splash
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignTop
            text: "\u26A0"
            font.pixelSize: 28
            color: "#e5484d"
        }
        ScrollView {
            id: errorScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            TextEdit {
                objectName: "errorText"
                width: errorScroll.availableWidth
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13
                color: failure.splash.textColor
                text: "Le démarrage s'est arrêté à l'étape « " + failure.splash.label + " »\n\n" + failure.splash.error
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        spacing: 8
        Item { Layout.fillWidth: true }
        // Both buttons draw their own states in the splash's colours: the style's hover colours are those of
        // a light window and leave white text on a pale box.
        Button {
            id: quitButton
            objectName: "quitButton"
            text: "Quitter"
            flat: true
            onClicked: failure.splash.quitRequested()
            contentItem: Text {
                textFormat: Text.PlainText
                text: quitButton.text
                font: quitButton.font
                color: failure.splash.textColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 88
                implicitHeight: 36
                radius: 6
                color: quitButton.down ? failure.splash.pressedOverlay
                       : quitButton.hovered || quitButton.visualFocus ? failure.splash.hoverOverlay : "transparent"
            }
        }
        Button {
            id: retryButton
            objectName: "retryButton"
            text: "\u21BB  Réessayer"
            onClicked: failure.splash.retryRequested()
            contentItem: Text {
                textFormat: Text.PlainText
                text: retryButton.text
                font: retryButton.font
                color: failure.splash.onAccentColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 120
                implicitHeight: 36
                radius: 6
                color: retryButton.down ? Qt.darker(failure.splash.accentColor, 1.25)
                       : retryButton.hovered || retryButton.visualFocus ? Qt.lighter(failure.splash.accentColor, 1.12)
                       : failure.splash.accentColor
            }
        }
    }
}
