import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// The header of a page: the title and an optional subtitle taking the free width, then the actions.
Item {
    id: header
    property string title
    property string subtitle
    default property alias actions: actionRow.data

    implicitHeight: row.implicitHeight + 28 + 12
    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 32; topMargin: 28; rightMargin: 24; bottomMargin: 12 }
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            spacing: 2
            Text {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: 600
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                visible: header.subtitle !== ""
                text: header.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.muted
            }
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignBottom
            spacing: 4
        }
    }
}
