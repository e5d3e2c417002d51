import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// One row of a settings section: an optional icon, the title with an optional subtitle, and the control.
Item {
    id: row
    property string icon
    property string title
    property string subtitle
    property string tooltip
    property bool tappable: false
    signal tapped()
    default property alias control: trailing.data
    width: parent ? parent.width : 0
    implicitHeight: Math.max(52, layout.implicitHeight + 20)

    RowLayout {
        id: layout
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 12
        SorelIcon { visible: row.icon !== ""; name: row.icon; size: 20 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.title; color: Theme.text; font.pixelSize: 14; wrapMode: Text.WordWrap }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; visible: row.subtitle !== ""; text: row.subtitle; color: Theme.muted
                   font.pixelSize: 12; wrapMode: Text.WordWrap }
        }
        Row { id: trailing; spacing: 8 }
    }
    HoverHandler { id: hover }
    TapHandler { enabled: row.tappable; onTapped: row.tapped() }
    ToolTip.visible: hover.hovered && row.tooltip !== ""
    ToolTip.text: row.tooltip
}
