import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// One entry of a `SorelMenu`: an optional catalogue icon (or a glyph of the icon font) and the label in the
// theme's text colour, the selection colour under the pointer, faded when disabled; `divider` turns it into a thin
// line that cannot be chosen.
MenuItem {
    id: entry
    property string iconName: ""
    property string glyph: ""
    property bool divider: false
    // Text after the label, such as a key (muted, at the right).
    property string hint: ""
    // A column for a tick before the label, shown when `marked` (an option that is on).
    property bool markable: false
    property bool marked: false
    // A radio-style mark instead of the tick: a filled disc when marked, an empty circle otherwise.
    property bool radio: false
    // What the entry is, told when the pointer rests on it.
    property string tooltip: ""
    // The columns the whole menu keeps before its labels (a tick, an icon), so every label of one menu starts at
    // one x whether or not its own entry has a tick or an icon.
    readonly property bool tickColumn: !divider && (markable || checkable || (menu !== null && menu.tickColumn === true))
    readonly property bool iconColumn: !divider && (iconName !== "" || glyph !== ""
                                                    || (menu !== null && menu.iconColumn === true))

    enabled: !divider
    height: divider ? 9 : implicitHeight
    leftPadding: 12
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    font.family: Theme.fontFamily
    font.pixelSize: 13

    contentItem: Item {
        readonly property real lead: (entry.tickColumn ? tick.width + 10 : 0) + (entry.iconColumn ? 16 + 10 : 0)
        readonly property real tail: hintLabel.visible ? 24 + hintLabel.implicitWidth : 0
        implicitWidth: entry.divider ? 0 : lead + label.implicitWidth + tail
        implicitHeight: entry.divider ? 1 : Math.max(18, label.implicitHeight)
        opacity: entry.enabled || entry.divider ? 1 : 0.4
        Text {
            id: tick
            visible: !entry.divider && (entry.markable || entry.checkable)
            width: 14
            anchors.verticalCenter: parent.verticalCenter
            text: entry.radio ? (entry.marked ? "\u25CF" : "\u25CB") : entry.marked || entry.checked ? "\u2713" : ""
            color: Theme.text
            font.pixelSize: 13
        }
        SorelIcon {
            id: icon
            visible: !entry.divider && (entry.iconName !== "" || entry.glyph !== "")
            x: entry.tickColumn ? tick.width + 10 : 0
            anchors.verticalCenter: parent.verticalCenter
            name: entry.iconName !== "" ? entry.iconName : "star_1"
            text: entry.glyph !== "" ? entry.glyph : Theme.iconGlyph(name)
            font.family: entry.glyph !== "" ? Glyphs.linearFamily : Theme.iconFamily(name)
            size: 16
            color: entry.highlighted ? Theme.accent : Theme.muted
        }
        Text {
            id: label
            visible: !entry.divider
            x: parent.lead
            width: Math.max(0, parent.width - parent.lead - parent.tail)
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font: entry.font
        }
        Text {
            id: hintLabel
            visible: !entry.divider && entry.hint !== ""
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: entry.hint
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
        }
        Rectangle {
            visible: entry.divider
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.border
        }
    }
    background: Rectangle {
        implicitWidth: 180
        implicitHeight: entry.divider ? 9 : 32
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        visible: !entry.divider
        color: entry.highlighted || entry.down ? Theme.accentSoft : "transparent"
        radius: 8
    }
    arrow: Text {
        x: entry.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.subMenu !== null
        text: "\u203A"
        color: Theme.muted
        font.pixelSize: 15
    }
    indicator: null
    hoverEnabled: true
    PlainToolTip { visible: entry.hovered && entry.tooltip !== ""; text: entry.tooltip; delay: 500 }
}
