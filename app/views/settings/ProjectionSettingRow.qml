import QtQuick
import LaSorel.Ui

// A row of the projection page: its title, an optional explanation under it in small secondary text, in a column
// of fixed width, and its control right after that column (at most 360 px wide), or under the texts on a row
// narrower than 520 px.
Item {
    id: row
    property string title
    property string explanation
    default property alias control: slot.data
    readonly property bool narrow: width < 520
    readonly property real controlWidth: Math.min(360, slot.childrenRect.width)
    readonly property real controlHeight: slot.childrenRect.height
    // The same label column in every row, so controls line up down the page and stay near their labels.
    readonly property real labelWidth: Math.min(360, row.width - 32 - controlWidth - 24)
    width: parent ? parent.width : 0
    implicitHeight: 20 + (narrow ? texts.height + (texts.height > 0 && controlHeight > 0 ? 8 : 0) + controlHeight
                                 : Math.max(texts.height, controlHeight))

    Column {
        id: texts
        x: 16
        y: row.narrow ? 10 : (row.height - height) / 2
        width: row.narrow ? row.width - 32 : row.labelWidth
        spacing: 2
        Text { textFormat: Text.PlainText; width: parent.width; visible: row.title !== ""; text: row.title; color: Theme.text
               font.pixelSize: 14; wrapMode: Text.WordWrap }
        Text { textFormat: Text.PlainText; objectName: "explanation"; width: parent.width; visible: row.explanation !== ""
               text: row.explanation; color: Theme.muted; font.pixelSize: 12; wrapMode: Text.WordWrap }
    }
    Item {
        id: slot
        x: row.narrow ? 16 : 16 + row.labelWidth + 24
        y: row.narrow ? texts.y + texts.height + (texts.height > 0 ? 8 : 0) : (row.height - row.controlHeight) / 2
        width: row.controlWidth
        height: row.controlHeight
    }
}
