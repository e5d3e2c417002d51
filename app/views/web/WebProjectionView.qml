// The web layer of an output: black, the output's own copy of the projected page (`page`, the payload's "web")
// while it loaded, and the operator's pointer as a red dot when the page shows it.
import QtQuick
import Qt5Compat.GraphicalEffects
import LaSorel

Item {
    id: root
    property var page: null
    // Without a page the layer leaves the ones beneath it seen.
    visible: !!root.page
    // The dot's diameter follows the window's width.
    readonly property real dot: (Window.window ? Window.window.width : width) / 80

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    WebProjectionFrame {
        id: frame
        objectName: "webProjectionFrame"
        anchors.fill: parent
        page: root.page
    }

    // The glow spreads a quarter of the dot beyond it and blurs over one dot.
    Item {
        objectName: "webPointer"
        visible: frame.pointerShown
        x: frame.pointer.x - width / 2
        y: frame.pointer.y - height / 2
        width: root.dot
        height: root.dot

        RectangularGlow {
            anchors.centerIn: parent
            width: root.dot * 1.5
            height: root.dot * 1.5
            glowRadius: root.dot
            spread: 0
            cornerRadius: width / 2 + glowRadius
            color: "#AAFF3B30"
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "#E6FF3B30"
            border.width: root.dot / 10
            border.color: Qt.rgba(1, 1, 1, 0.9)
        }
    }
}
