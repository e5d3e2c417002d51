import QtQuick
import QtQuick.Controls
import LaSorel

// The text field that takes the place of one cell of the grid while it is typed. Every change is written at once
// (a separator moves on to the next beat), the navigation keys follow the key table, and under a note cell a row
// of suggestions is shown above everything else in the window. It is made for one cell and dropped when the
// cursor leaves it; nothing is written when it closes.
TextField {
    id: field
    objectName: "cellEditor"
    property QtObject controller
    // {system, measure, voice, beat, verse} of the cell.
    property var cell
    // The grid's text style of the cell: {family, pixelSize, bold, italic}.
    property var textStyle: ({})

    readonly property SolfaCellEntry entry: SolfaCellEntry { controller: field.controller; cell: field.cell }
    readonly property var suggestions: entry.suggestions(field.text)
    // The popup is shown once the editor has had its first frame.
    property bool started: false
    property var pendingText: null

    padding: 0
    leftPadding: 2
    background: null
    color: "#FF15181F"
    selectionColor: "#FFDDE6F9"
    selectedTextColor: "#FF15181F"
    font.family: textStyle.family || "Literata"
    font.pixelSize: Math.max(1, textStyle.pixelSize || 14)
    font.bold: !!textStyle.bold
    font.italic: !!textStyle.italic
    verticalAlignment: TextInput.AlignVCenter
    cursorDelegate: Rectangle {
        width: 1.5
        color: "#FF15181F"
        visible: field.cursorVisible
    }

    function changed() {
        const kept = field.entry.change(field.text)
        // The cursor could not move on (first or last beat): the separator still leaves the field.
        if (kept !== field.text)
            field.text = kept
    }
    function start() {
        if (field.started)
            return
        field.started = true
        if (field.pendingText !== null)
            field.changed()
        field.forceActiveFocus()
    }

    Component.onCompleted: {
        field.text = field.entry.text()
        field.selectAll()
        const pending = field.entry.takePendingText()
        if (pending !== null && pending !== undefined) {
            field.pendingText = pending
            field.text = pending
            field.cursorPosition = field.text.length
        }
        if (!field.Window.window)
            field.start()
    }
    onTextEdited: field.changed()

    // The first frame with the editor in it.
    Connections {
        target: field.Window.window
        enabled: !field.started
        function onFrameSwapped() { field.start() }
    }

    Keys.onPressed: (event) => {
        event.accepted = field.entry.key(event.key, event.modifiers, field.selectedText.length > 0,
                                         field.cursorPosition, field.text.length)
    }

    Popup {
        id: popup
        objectName: "cellSuggestions"
        parent: Overlay.overlay
        // Read again when the editor moves or grows.
        readonly property point below: field.started && parent && field.x + field.y + field.width >= -1e9
            ? field.mapToItem(parent, 0, field.height + 2) : Qt.point(0, 0)
        x: below.x
        y: below.y
        visible: field.started && !field.entry.lyric && field.suggestions.length > 0 && field.visible
        closePolicy: Popup.NoAutoClose
        focus: false
        modal: false
        padding: 4
        background: Rectangle {
            color: "white"
            radius: 8
            border.color: "#1F000000"
            layer.enabled: false
        }
        contentItem: Row {
            spacing: 2
            Repeater {
                model: field.suggestions
                delegate: Rectangle {
                    objectName: "cellSuggestion"
                    required property string modelData
                    width: label.implicitWidth + 12
                    height: label.implicitHeight + 6
                    radius: 6
                    color: tap.hovered ? "#FFDDE6F9" : "transparent"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        color: "#FF15181F"
                        font.family: field.font.family
                        font.pixelSize: 12
                    }
                    HoverHandler { id: tap }
                    TapHandler {
                        onTapped: {
                            field.text = parent.modelData
                            field.cursorPosition = field.text.length
                            field.entry.choose(parent.modelData)
                            field.forceActiveFocus()
                        }
                    }
                }
            }
        }
    }
}
