import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A square icon button: the selection tint behind an accent icon when selected, a muted icon otherwise. Without
// an action (`actionable: false`) it shows in the disabled colour and ignores presses. The tooltip is its accessible name.
AbstractButton {
    id: button
    property string glyph: Glyphs.tray
    property string tooltip
    property bool selected: false
    property bool actionable: true
    property real size: 36
    property real iconSize: 18

    implicitWidth: size
    implicitHeight: size
    enabled: actionable
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.checkable: selected
    Accessible.checked: selected

    background: Rectangle {
        radius: 12
        color: button.selected ? Theme.accentSoft
             : button.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.22)
             : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
    }
    contentItem: GlyphIcon {
        objectName: "toolIcon"
        glyph: button.glyph
        size: button.iconSize
        filled: button.selected
        color: !button.enabled ? Theme.disabled : button.selected ? Theme.accent : Theme.muted
    }
    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 400
}
