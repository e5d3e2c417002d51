import QtQuick
import LaSorel.Ui

// One piece of a paragraph of the selectable reading view: a read-only text item over [start, end) of the
// paragraph that draws its share of the view's one selection and of the styled runs. The pointer is handled by
// the view, never here.
TextEdit {
    id: piece
    objectName: "readingEdit"
    // The view's paragraph row (index, text, selectionStart, selectionEnd, alignment) and the view (its look and
    // its text model, whose row the runs are read from).
    required property var paragraphRow
    required property var readingView
    property int start
    property int end

    visible: end > start
    width: parent ? parent.width : 0
    text: visible ? paragraphRow.text.substring(start, end) : ""
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: false
    persistentSelection: true
    activeFocusOnPress: false
    font: readingView.font
    color: readingView.textColor
    selectionColor: readingView.selectionColor
    selectedTextColor: readingView.textColor
    horizontalAlignment: paragraphRow.alignment

    readonly property int shownFrom: Math.max(paragraphRow.selectionStart - start, 0)
    readonly property int shownTo: Math.min(paragraphRow.selectionEnd - start, end - start)
    // Shown once the text and the range agree, after the bindings of this change have all run.
    readonly property string shownSelection: paragraphRow.selectionStart < 0 || shownTo <= shownFrom ? ""
        : shownFrom + ":" + shownTo + ":" + text.length
    function showSelection() {
        if (shownSelection === "" || shownTo > text.length)
            deselect()
        else
            select(shownFrom, shownTo)
    }
    onShownSelectionChanged: Qt.callLater(showSelection)
    Component.onCompleted: showSelection()

    ParagraphStyler {
        id: styler
        document: piece.textDocument
        rows: piece.readingView.textModel
        row: piece.paragraphRow.index
        active: piece.visible
        pieceStart: piece.start
        playingStyle: piece.readingView.playingStyle
    }

    // A background-only playing sentence, drawn under the text (see ParagraphStyler).
    Repeater {
        model: styler.playingRects
        Rectangle {
            required property rect modelData
            z: -1
            x: piece.leftPadding + modelData.x
            y: piece.topPadding + modelData.y
            width: modelData.width
            height: modelData.height
            color: piece.readingView.playingStyle.background
        }
    }
}
