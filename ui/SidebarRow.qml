import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// A selectable row of a sidebar. A mouse click acts when the button goes down, a touch or pen tap when it
// ends; nothing acts twice. A control in a slot answers its own presses instead of the row.
Item {
    id: row
    property string title
    property string subtitle
    property Component leading
    property Component trailing
    property bool selected: false
    property int titleLines: 1
    signal tapped()

    implicitHeight: inner.implicitHeight + 20 + 2
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: selected

    // Beneath the row's content: a control in the leading or trailing slot takes its own presses.
    PressTap {
        id: tap
        anchors.fill: parent
        onTapped: row.tapped()
    }
    Rectangle {
        objectName: "rowSurface"
        anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 1; bottomMargin: 1 }
        radius: 10
        color: row.selected ? Theme.selection
             : tap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.2)
             : hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
        Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
        RowLayout {
            id: inner
            anchors { fill: parent; leftMargin: 12; rightMargin: 12; topMargin: 10; bottomMargin: 10 }
            spacing: 0
            Loader {
                sourceComponent: row.leading
                active: row.leading !== null
                Layout.rightMargin: active ? 10 : 0
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "rowTitle"
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: row.titleLines
                    elide: Text.ElideRight
                    lineHeight: 1.3
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: row.selected ? 600 : 400
                    color: Theme.text
                }
                Text {
                    objectName: "rowSubtitle"
                    Layout.fillWidth: true
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: row.selected ? Theme.onSelection : Theme.muted
                }
            }
            Loader {
                sourceComponent: row.trailing
                active: row.trailing !== null
                Layout.leftMargin: active ? 8 : 0
            }
        }
    }
    HoverHandler { id: hover }
}
