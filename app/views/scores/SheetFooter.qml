import QtQuick

// What closes a sheet: when the footer is not blank, a grey divider and the footer in italics (11 x zoom).
Column {
    id: root

    property string footer
    property bool shown: false
    property real zoom: 1

    visible: shown
    spacing: 6 * zoom

    Rectangle { width: root.width; height: 1; color: "#FF9AA3B2" }
    Text {
        objectName: "sheetFooter"
        width: root.width
        text: root.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FF15181F"
        font.italic: true
        font.pixelSize: Math.max(1, Math.round(11 * root.zoom))
    }
}
