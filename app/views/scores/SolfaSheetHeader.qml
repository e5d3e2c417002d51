import QtQuick

// The header that opens a score sheet: the headline at 1.3 times the scale, the choir line, the key and time, and
// the author, laid out by the score's header style. `header` is `SolfaHeaders.of`.
Column {
    id: root

    property var header: ({})
    property real zoom: 1

    readonly property bool aligned: header.style === "aligned"
    readonly property bool signature: header.style === "signature"
    readonly property color ink: "#FF15181F"
    readonly property bool hasChoir: (header.choir || "") !== ""

    width: parent ? parent.width : implicitWidth

    component ChoirLine: Text {
        visible: root.hasChoir
        width: parent ? parent.width : implicitWidth
        text: root.header.choir || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: root.aligned ? Text.AlignLeft : Text.AlignHCenter
        color: root.ink
        font.pixelSize: Math.max(1, Math.round(13 * root.zoom))
    }
    component KeyText: Text {
        textFormat: Text.PlainText
        color: root.ink
        font.pixelSize: Math.max(1, Math.round(13 * root.zoom))
        font.bold: true
    }

    // Classic and signature styles.
    Column {
        visible: !root.aligned
        width: root.width

        ChoirLine { visible: root.hasChoir && root.signature }
        SolfaHeadline { header: root.header; zoom: 1.3 * root.zoom }
        ChoirLine { visible: root.hasChoir && !root.signature }
        Item { width: 1; height: 10 * root.zoom }
        Item {
            width: root.width
            height: Math.max(keyLine.height, authorText.height)

            KeyText {
                id: keyLine
                anchors.bottom: parent.bottom
                width: parent.width - authorText.width
                text: root.header.keyText || ""
                font.italic: root.signature
                font.bold: !root.signature
            }
            KeyText {
                id: authorText
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: root.header.author || ""
            }
        }
        Item { width: 1; height: 18 * root.zoom }
    }

    // Aligned style: the headline at the left, key, time and author right-aligned at the right, then a divider.
    Column {
        visible: root.aligned
        width: root.width

        Item {
            width: root.width
            height: Math.max(leftColumn.height, rightColumn.height)

            Column {
                id: leftColumn
                width: parent.width - rightColumn.width - 16 * root.zoom

                ChoirLine {}
                SolfaHeadline { header: root.header; zoom: 1.3 * root.zoom }
            }
            Column {
                id: rightColumn
                anchors.right: parent.right

                KeyText { anchors.right: parent.right; text: root.header.keyText || "" }
                KeyText { anchors.right: parent.right; text: root.header.time || "" }
                KeyText {
                    anchors.right: parent.right
                    visible: text !== ""
                    text: root.header.author || ""
                    font.bold: false
                }
            }
        }
        Item { width: 1; height: 6 * root.zoom }
        Rectangle { width: root.width; height: 1; color: "#FF2A2F3A" }
        Item { width: 1; height: 18 * root.zoom }
    }
}
