// The header row of a projected score: the key and time on the left, the headline in the middle, the author on
// the right, aligned on their bottom edges.
import QtQuick
import LaSorel

Item {
    id: row

    property ScoreProjection projection: null
    readonly property real a: projection ? projection.unit : 0
    readonly property real b: projection ? projection.margin : 0

    visible: !!projection && projection.header
    height: visible ? 22 * a + Math.max(keyText.height, headline.height, authorText.height) + 12 * a : 0

    Text {
        id: keyText
        objectName: "scoreKeyText"
        x: row.b
        y: row.height - 12 * row.a - height
        text: row.projection ? row.projection.keyText : ""
        textFormat: Text.PlainText
        color: row.projection ? row.projection.ink : "black"
        font.family: "Literata"
        font.bold: true
        font.pixelSize: Math.max(1, 15 * row.a)
    }

    SolfaHeadline {
        id: headline
        x: keyText.x + keyText.width + row.b / 2
        y: row.height - 12 * row.a - height
        width: Math.max(0, authorText.x - row.b / 2 - x)
        header: row.projection ? row.projection.headline : ({})
        zoom: 1.25 * row.a
        ink: row.projection ? row.projection.ink : "black"
    }

    Text {
        id: authorText
        objectName: "scoreAuthor"
        x: row.width - row.b - width
        y: row.height - 12 * row.a - height
        text: row.projection ? row.projection.author : ""
        textFormat: Text.PlainText
        color: row.projection ? row.projection.ink : "black"
        font.family: "Literata"
        font.pixelSize: Math.max(1, 13 * row.a)
    }
}
