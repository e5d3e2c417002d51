import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One square per output of the setup, lit while the output shows its texts; a press hides or shows them, or
// switches an output that is off in the active look back on. The row scrolls when the header is too narrow.
Flickable {
    id: toggles
    property var model
    objectName: "screenToggles"
    visible: toggles.model.toggles.length > 0
    contentWidth: row.width
    implicitHeight: 30
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    readonly property var glyphs: ({ display: Glyphs.monitor, ndi: Glyphs.broadcast, stage: Glyphs.presentation })

    Row {
        id: row
        spacing: 2
        rightPadding: 4
        Repeater {
            model: toggles.model.toggles
            AbstractButton {
                id: square
                required property var modelData
                objectName: "screenToggle:" + modelData.id
                width: 30
                height: 30
                // A reserved output's square stays enabled, so that its tooltip shows; its press does nothing.
                hoverEnabled: true
                checkable: false
                Accessible.role: Accessible.CheckBox
                Accessible.name: modelData.name
                Accessible.checkable: true
                Accessible.checked: modelData.shown
                onClicked: if (modelData.pressable) toggles.model.pressToggle(modelData.id)
                background: Rectangle {
                    radius: 8
                    color: square.modelData.shown ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                                  : "transparent"
                    Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
                }
                contentItem: Item {
                    GlyphIcon {
                        anchors.centerIn: parent
                        glyph: toggles.glyphs[square.modelData.glyph]
                        size: 18
                        filled: square.modelData.shown
                        color: square.modelData.shown ? Theme.accent : Theme.muted
                        opacity: square.modelData.shown ? 1 : (square.modelData.faint ? 0.3 : 0.6)
                    }
                    Rectangle {
                        objectName: "shownDot"
                        visible: square.modelData.shown
                        width: 6
                        height: 6
                        radius: 3
                        color: "#E5484D"
                        x: parent.width - 4 - width
                        y: 4
                    }
                    Rectangle {
                        objectName: "maskedStroke"
                        visible: !square.modelData.shown
                        anchors.centerIn: parent
                        width: 22
                        height: 1.5
                        rotation: -45
                        color: Theme.muted
                        opacity: 0.6
                    }
                }
                PlainToolTip { visible: parent.hovered; text: modelData.tooltip; delay: 400 }
            }
        }
    }
}
