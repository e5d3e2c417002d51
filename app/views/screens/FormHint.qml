import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A small muted information sign whose text shows as a tooltip.
Text {
    property string tip
    text: "ⓘ"
    color: Theme.muted
    font.pixelSize: 13
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && tip !== ""
    ToolTip.text: tip
    Accessible.name: tip
}
