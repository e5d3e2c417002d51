import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// The title of a section of the screens dialog's forms: 12 px bold muted text, an optional hint, and at the right
// end an optional button of the caller's (`trailing`). `gap` is the space above it.
Item {
    id: title
    property string text
    property string hint
    property real gap: 14
    default property alias trailing: trailingSlot.data

    implicitWidth: row.implicitWidth
    implicitHeight: gap + Math.max(24, row.implicitHeight)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        spacing: 6
        Text {
            textFormat: Text.PlainText
            text: title.text
            color: Theme.muted
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 0.3
        }
        FormHint { visible: title.hint !== ""; tip: title.hint }
        Item { Layout.fillWidth: true }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
