import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The song in play order as one selectable text: the title line, then one paragraph per block; the shown slide
// is tinted. A press on a block projects the slide under the pointer, a selection projects the selected words,
// a right click opens the song's menu.
Item {
    id: preview
    objectName: "songPreview"
    property var page
    property var app
    readonly property color tint: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
    readonly property color mark: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)

    // The slide at a point of the view, shown; a press on the title line, or outside every block (the space below
    // the lyrics, between blocks), projects nothing.
    function projectAt(x, y) {
        const at = lyrics.positionAt(x, y)
        if (!at.inside)
            return
        const slide = preview.page.slideAt(at.paragraph - 1, at.offset)
        if (slide >= 0)
            preview.page.pressSlide(slide)
    }

    // Brings the paragraph of play-order position `pos` to 30 % of the view, when it is built.
    function reveal(pos) {
        const block = lyrics.list.itemAtIndex(pos + 1)
        if (block)
            lyrics.scrollTo(block.y - 0.3 * lyrics.list.height, 250)
    }

    SelectableTextView {
        id: lyrics
        objectName: "songPreviewText"
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        width: Math.min(parent.width, 700 + leftPadding + rightPadding)
        paragraphs: preview.page.previewParagraphs
        // Read again whenever the projected slide or the lyrics move.
        styles: {
            preview.page.projectedSlide
            preview.page.previewParagraphs
            return preview.page.previewStyles(Theme.accent, preview.tint, preview.mark)
        }
        font: Qt.font({ family: Theme.readingFamily, pixelSize: 18 })
        paragraphSpacing: 20
        topPadding: 4
        bottomPadding: 32
        leftPadding: 28
        rightPadding: 8
        onSelectionReported: (text, parts) => preview.page.projectSelection(parts)
    }

    // The title recall bar: the song's label and its book once the text has scrolled past 40 px.
    TitleRecallBar {
        objectName: "songRecallBar"
        anchors { left: parent.left; right: parent.right }
        z: 1
        scrollable: lyrics.list
        threshold: 40
        title: RecallText { title: preview.page.songLabel; subtitle: preview.page.openName }
    }

    // Sees each press first and lets it through to the text below, which keeps selecting by dragging.
    MouseArea {
        objectName: "songPreviewPresses"
        anchors.fill: lyrics
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                preview.projectAt(mouse.x, mouse.y)
            else if (mouse.modifiers === Qt.NoModifier)
                songMenu.ask(preview.page.selectedSong, lyrics, mouse.x, mouse.y)
            mouse.accepted = false
        }
    }

    SongMenu {
        id: songMenu
        app: preview.app
        page: preview.page
        fromPreview: true
    }
}
