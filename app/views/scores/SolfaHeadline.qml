import QtQuick

// The title line of a score and, when the song information is not blank, its information line with the Bible
// reference; left-aligned for the aligned header style, centred otherwise. `header` is `SolfaHeaders.of`. Its height
// is `SolfaHeaders.headlineHeight` at the same width: the title wraps on the lines the core counts.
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

    // Whole pixels, as the core's measured heights count them.
    function pixels(size) { return Math.max(1, Math.round(size * root.zoom)) }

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
                font.pixelSize: root.pixels(1.1 * (root.header.infoSize || 9))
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
                font.pixelSize: root.pixels(root.header.titleSize || 18)
                font.bold: !!root.header.titleBold
                font.italic: !!root.header.titleItalic
            }
        }
    }

    // The information text and the reference side by side, bottom-aligned, when both fit on one line; else one
    // under the other, each wrapping (the core's height counts the same).
    Item {
        id: infoLine
        visible: root.hasInfo
        width: root.width
        readonly property bool together: infoText.implicitWidth + referenceText.implicitWidth <= root.width
        readonly property real infoHeight: infoText.visible ? infoText.height : 0
        readonly property real referenceHeight: referenceText.visible ? referenceText.height : 0
        height: !visible ? 0 : together ? Math.max(infoHeight, referenceHeight) : infoHeight + referenceHeight

        Text {
            id: infoText
            visible: text !== ""
            x: root.aligned ? 0 : (infoLine.together ? (root.width - width - referenceText.width) / 2
                                                     : (root.width - width) / 2)
            y: infoLine.together ? infoLine.height - height : 0
            width: Math.min(implicitWidth, root.width)
            text: root.header.info || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: root.aligned ? Text.AlignLeft : Text.AlignHCenter
            color: root.ink
            lineHeight: 1.25
            font.family: root.header.infoFamily || "Literata"
            font.pixelSize: root.pixels(root.header.infoSize || 9)
            font.italic: !!root.header.infoItalic || root.signature
        }
        Text {
            id: referenceText
            visible: text !== ""
            x: infoLine.together ? (infoText.visible ? infoText.x + infoText.width : (root.aligned ? 0 : (root.width - width) / 2))
                                 : (root.aligned ? 0 : (root.width - width) / 2)
            y: infoLine.together ? infoLine.height - height : infoLine.infoHeight
            width: Math.min(implicitWidth, root.width)
            // One space between the two parts only when both exist.
            text: ((root.header.info || "") !== "" && (root.header.reference || "") !== "" ? " " : "")
                  + (root.header.reference || "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: root.aligned ? Text.AlignLeft : Text.AlignHCenter
            color: root.ink
            lineHeight: 1.25
            font.family: root.signature ? (root.header.infoFamily || "Literata")
                                        : (root.header.referenceFamily || "Literata")
            font.pixelSize: root.pixels(root.signature ? (root.header.infoSize || 9) : (root.header.referenceSize || 9))
            font.bold: root.signature
            font.italic: root.signature
        }
    }
}
