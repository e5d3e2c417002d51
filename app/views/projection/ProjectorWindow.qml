// The window of a projection or identify output: black, without a mouse cursor, showing the output view built
// from the last payload, or the display number for an identify window. `projector` is the window's state.
import QtQuick
import QtQuick.Window

Window {
    id: window
    objectName: "projectorWindow"
    title: "La Sorel"
    color: "black"
    visible: false
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus

    // The window's own colour is the black under everything: no full-window rectangle is drawn again each frame.
    Item {
        anchors.fill: parent

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.BlankCursor
        }

        Rectangle {
            objectName: "identifyFill"
            anchors.fill: parent
            visible: projector.identify
            color: "#ff0c1120"
            Text {
                textFormat: Text.PlainText
                objectName: "identifyNumber"
                anchors.centerIn: parent
                text: projector.number === undefined || projector.number === null ? "" : String(projector.number)
                color: "#ff7da3ff"
                font.pixelSize: 320
                font.weight: Font.Bold
            }
        }

        // Released while hidden, so that nothing of the last frame keeps playing.
        Loader {
            objectName: "outputLoader"
            anchors.fill: parent
            active: !projector.identify && !projector.hidden
            sourceComponent: PayloadView {
                payloadView: projector.view
            }
        }

        // Keeps the images of the coming frames decoded in the engine's cache.
        Repeater {
            model: projector.precacheSources
            Image {
                visible: false
                asynchronous: true
                cache: true
                source: modelData
            }
        }
    }
}
