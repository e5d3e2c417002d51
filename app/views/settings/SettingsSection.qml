import QtQuick
import LaSorel.Ui

// The card of a settings section: its rows one under the other, separated by thin lines.
Rectangle {
    id: section
    default property alias rows: column.data
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 8
    radius: 14
    color: Theme.surface
    border.color: Theme.border
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 4 }
    }
}
