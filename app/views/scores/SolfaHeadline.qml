import QtQuick

// The title line of a score and, when the song information is not blank, its information line with the Bible
// reference; left-aligned for the aligned header style, centred otherwise. `header` is `SolfaHeaders.of`.
Column {
    id: root

    property var header: ({})
    property real zoom: 1

    readonly property bool aligned: header.style === "aligned"
    readonly property bool signature: header.style === "signature"
    // The score's ink; the projection's dark picture passes its own.
    property color ink: "#FF15181F"
    readonly property bool hasInfo: (header.info || "") !== "" || (header.reference || "") !== ""

    width: parent ? parent.width : implicitWidth

    Item {
        width: root.width
        height: titleRow.height

        Row {
            id: titleRow
            x: root.aligned ? 0 : Math.max(0, (root.width - width) / 2)

            Text {
                id: timeText
                visible: root.signature
                text: (root.header.time || "") + "  "
                textFormat: Text.PlainText
                color: root.ink
                lineHeight: 1.25
                font.family: root.header.infoFamily || "Literata"
                font.pixelSize: Math.max(1, 1.1 * (root.header.infoSize || 9) * root.zoom)
                font.italic: true
                anchors.baseline: titleText.baseline
            }
            Text {
                id: titleText
                width: Math.min(implicitWidth, root.width - (timeText.visible ? timeText.width : 0))
                text: root.header.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: root.aligned ? Text.AlignLeft : Text.AlignHCenter
                color: root.ink
                lineHeight: 1.25
                font.family: root.header.titleFamily || "Literata"
                font.pixelSize: Math.max(1, (root.header.titleSize || 18) * root.zoom)
                font.bold: !!root.header.titleBold
                font.italic: !!root.header.titleItalic
            }
        }
    }

    Item {
        visible: root.hasInfo
        width: root.width
        height: visible ? infoRow.height : 0

        Row {
            id: infoRow
            x: root.aligned ? 0 : Math.max(0, (root.width - width) / 2)

            Text {
                id: infoText
                visible: text !== ""
                text: root.header.info || ""
                textFormat: Text.PlainText
                color: root.ink
                lineHeight: 1.25
                font.family: root.header.infoFamily || "Literata"
                font.pixelSize: Math.max(1, (root.header.infoSize || 9) * root.zoom)
                font.italic: !!root.header.infoItalic || root.signature
            }
            Text {
                visible: text !== ""
                // One space between the two parts only when both exist.
                text: ((root.header.info || "") !== "" && (root.header.reference || "") !== "" ? " " : "")
                      + (root.header.reference || "")
                textFormat: Text.PlainText
                color: root.ink
                lineHeight: 1.25
                font.family: root.signature ? (root.header.infoFamily || "Literata")
                                            : (root.header.referenceFamily || "Literata")
                font.pixelSize: Math.max(1, (root.signature ? (root.header.infoSize || 9)
                                                            : (root.header.referenceSize || 9)) * root.zoom)
                font.bold: root.signature
                font.italic: root.signature
                anchors.baseline: infoText.visible ? infoText.baseline : undefined
            }
        }
    }
}
