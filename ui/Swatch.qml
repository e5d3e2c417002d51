import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A colour square with a border (accent when selected); a translucent colour shows a grey and white board
// through it. Reacts to clicks only when `pressable`.
Item {
    id: swatch
    property color color: "black"
    property real size: 20.5
    property bool selected: false
    property bool pressable: true
    property string tooltip
    signal pressed()

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: "transparent"
        border.width: swatch.selected ? 2 : 1
        border.color: swatch.selected ? Theme.accent : Theme.border
        Rectangle {
            id: inside
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: 2
            clip: true
            color: "white"
            Canvas {
                objectName: "checker"
                anchors.fill: parent
                visible: swatch.color.a < 1
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.fillStyle = "#FFFFFF"
                    ctx.fillRect(0, 0, width, height)
                    ctx.fillStyle = "#CCCCCC"
                    for (let row = 0, y = 0; y < height; ++row, y += 4)
                        for (let x = row % 2 === 1 ? 4 : 0; x < width; x += 8)
                            ctx.fillRect(x, y, 4, 4)
                }
            }
            Rectangle {
                objectName: "swatchFill"
                anchors.fill: parent
                color: swatch.color
            }
        }
    }
    HoverHandler { id: hover; enabled: swatch.tooltip !== "" }
    TapHandler { enabled: swatch.pressable; onTapped: swatch.pressed() }
    ToolTip.visible: hover.hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 400
}
