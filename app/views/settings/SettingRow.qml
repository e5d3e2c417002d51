import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// One row of a settings section: an optional icon, the title with an optional subtitle in a column of fixed width,
// and the control right after it, so that on a wide card a label and its control stay within one glance.
Item {
    id: row
    property string icon
    property string title
    property string subtitle
    property string tooltip
    property bool tappable: false
    // The label column: the same in every row, so controls line up down a section.
    readonly property real labelWidth: 360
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
            objectName: "settingLabel"
            Layout.fillWidth: true
            // A row with an icon gives the icon's room out of its label column, so every control lines up.
            Layout.preferredWidth: row.labelWidth - (row.icon !== "" ? 20 + layout.spacing : 0)
            Layout.maximumWidth: row.labelWidth - (row.icon !== "" ? 20 + layout.spacing : 0)
            spacing: 2
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.title; color: Theme.text; font.pixelSize: 14; wrapMode: Text.WordWrap }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; visible: row.subtitle !== ""; text: row.subtitle; color: Theme.muted
                   font.pixelSize: 12; wrapMode: Text.WordWrap }
        }
        Row { id: trailing; objectName: "settingControl"; spacing: 8 }
        Item { Layout.fillWidth: true }
    }
    HoverHandler { id: hover }
    TapHandler { enabled: row.tappable; onTapped: row.tapped() }
    ToolTip.visible: hover.hovered && row.tooltip !== ""
    ToolTip.text: row.tooltip
}
