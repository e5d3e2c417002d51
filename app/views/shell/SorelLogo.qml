import QtQuick
import QtQuick.Controls

// The mark at the top of the navigation rail; dragging it moves the window.
Item {
    id: root
    property bool dark: true
    width: 68
    height: 58

    SorelLogoImage {
        anchors.centerIn: parent
        size: 40
        dark: root.dark
    }
    DragHandler {
        target: null
        onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: "La Sorel"
}
