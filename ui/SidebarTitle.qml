import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// The title row of a sidebar, with an optional trailing control.
Item {
    id: title
    property string text
    default property alias trailing: trailingRow.data

    implicitHeight: row.implicitHeight + 18 + 12
    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 20; topMargin: 18; rightMargin: 12; bottomMargin: 12 }
        Text {
            Layout.fillWidth: true
            text: title.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: 600
            color: Theme.text
        }
        Row { id: trailingRow; spacing: 2 }
    }
}
