import QtQuick
import LaSorel.Ui

// A selectable tile of the backgrounds panel: its face (a gradient, a colour or the checkerboard) clipped to
// rounded corners, an accent border and a tick when selected, and its label at the bottom left.
Item {
    id: tile
    property Component face
    property bool selected: false
    property string label
    property bool compact: false
    signal tapped()

    implicitWidth: compact ? 56 : 132
    implicitHeight: compact ? 40 : 74
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selected: selected

    Rectangle {
        id: clipper
        anchors.fill: parent
        anchors.margins: 1
        radius: 8
        clip: true
        color: "transparent"
        Loader {
            anchors.fill: parent
            sourceComponent: tile.face
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: tile.selected ? 3 : 1
        border.color: tile.selected ? Theme.accent : Theme.border
    }
    // The label sits on a dark scrim, so it reads on the lightest backgrounds too (parchment, white): white on 70 %
    // black over white is 8:1.
    Rectangle {
        objectName: "tileLabelScrim"
        visible: tile.label !== "" && !tile.compact
        anchors { left: parent.left; bottom: parent.bottom; leftMargin: 4; bottomMargin: 4 }
        width: Math.min(labelText.implicitWidth + 8, parent.width - 8)
        height: labelText.implicitHeight + 4
        radius: 4
        color: "#B3000000"
        Text {
            id: labelText
            objectName: "tileLabel"
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            width: parent.width - 8
            text: tile.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: 600
            color: "white"
        }
    }
    GlyphIcon {
        objectName: "tick"
        visible: tile.selected
        anchors { right: parent.right; top: parent.top; rightMargin: 4; topMargin: 4 }
        glyph: "\ue182"
        size: 16
        filled: true
        color: "white"
    }
    HoverHandler { id: hover }
    PlainToolTip {
        visible: hover.hovered && tile.label !== ""
        text: tile.label
    }
    TapHandler { onTapped: tile.tapped() }
}
