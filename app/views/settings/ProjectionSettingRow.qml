import QtQuick
import LaSorel.Ui

// A row of the projection page: its title, an optional explanation under it in small secondary text, and its
// control at the right (at most 360 px wide), or under the texts on a row narrower than 520 px.
Item {
    id: row
    property string title
    property string explanation
    default property alias control: slot.data
    readonly property bool narrow: width < 520
    readonly property real controlWidth: Math.min(360, slot.childrenRect.width)
    readonly property real controlHeight: slot.childrenRect.height
    width: parent ? parent.width : 0
    implicitHeight: 20 + (narrow ? texts.height + (texts.height > 0 && controlHeight > 0 ? 8 : 0) + controlHeight
                                 : Math.max(texts.height, controlHeight))

    Column {
        id: texts
        x: 16
        y: row.narrow ? 10 : (row.height - height) / 2
        width: row.narrow ? row.width - 32 : row.width - 32 - row.controlWidth - 12
        spacing: 2
        Text { textFormat: Text.PlainText; width: parent.width; visible: row.title !== ""; text: row.title; color: Theme.text
               font.pixelSize: 14; wrapMode: Text.WordWrap }
        Text { textFormat: Text.PlainText; objectName: "explanation"; width: parent.width; visible: row.explanation !== ""
               text: row.explanation; color: Theme.muted; font.pixelSize: 12; wrapMode: Text.WordWrap }
    }
    Item {
        id: slot
        x: row.narrow ? 16 : row.width - 16 - row.controlWidth
        y: row.narrow ? texts.y + texts.height + (texts.height > 0 ? 8 : 0) : (row.height - row.controlHeight) / 2
        width: row.controlWidth
        height: row.controlHeight
    }
}
