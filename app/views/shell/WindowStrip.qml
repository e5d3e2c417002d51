import QtQuick
import LaSorel.Ui

// The 36 px band at the top of the frame standing in for the system title bar: the menu bar, an area that moves
// the window when dragged, the update button while a new version exists, then the window buttons.
Item {
    id: strip
    objectName: "windowStrip"
    property var app
    height: 36

    AppMenuBar {
        id: menuBar
        anchors { left: parent.left; top: parent.top }
        app: strip.app
    }

    Item {
        objectName: "dragArea"
        anchors { left: menuBar.right; right: updateButton.left; top: parent.top; bottom: parent.bottom }
        DragHandler {
            target: null
            onActiveChanged: if (active) strip.app.startMove()
        }
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onDoubleTapped: strip.app.toggleMaximized()
        }
    }

    AppUpdateButton {
        id: updateButton
        anchors { right: buttons.left; rightMargin: shown ? 8 : 0; top: parent.top }
        app: strip.app
    }

    AccountWindowTitle {
        anchors.centerIn: parent
        app: strip.app
    }

    WindowButtons {
        id: buttons
        anchors { right: parent.right; top: parent.top }
        app: strip.app
    }
}
