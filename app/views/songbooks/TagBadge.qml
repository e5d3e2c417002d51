import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One play-order item: its label on the soft accent, a chorus on the accent itself.
Rectangle {
    id: badge
    property var item: ({})
    property bool compact: false
    readonly property bool chorus: !!item.chorus

    implicitWidth: Math.max(compact ? 26 : 32, label.implicitWidth + 12)
    implicitHeight: compact ? 20 : 26
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: chorus ? Theme.accent : Theme.accentSoft
    Text {
        id: label
        anchors.centerIn: parent
        text: badge.item.label || ""
        textFormat: Text.PlainText
        font.pixelSize: badge.compact ? 11 : 12
        font.weight: 700
        color: badge.chorus ? Theme.panel : Theme.accent
    }
    PlainToolTip { visible: hover.hovered && text !== ""; text: badge.item.tooltip || "" }
    HoverHandler { id: hover }
}
