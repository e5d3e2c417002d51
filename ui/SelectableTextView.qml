import QtQuick
import LaSorel.Ui

// A long reading text (a sermon, a Bible chapter, a song) as one selectable surface: a list of read-only text
// items, one per paragraph, with one selection over all of them held by the C++ model. One mouse area over the
// list turns the pointer into (paragraph, offset) positions, so a drag may cross any number of paragraphs; the
// settled selection comes back once, at the button's release, through `selectionReported`.
FocusScope {
    id: view
    objectName: "selectableTextView"

    // What to show: the paragraphs as plain texts and the styled runs over them (see ReadingTextModel).
    property alias paragraphs: readingModel.paragraphs
    property alias styles: readingModel.styles
    readonly property alias textModel: readingModel
    readonly property alias selectedText: readingModel.selectedText
    readonly property alias hasSelection: readingModel.hasSelection
    // The scrollable, for the title recall bar and the pages' own scrolling.
    readonly property alias list: listView

    property font font: Qt.font({ family: Theme.readingFamily, pixelSize: 18 })
    property color textColor: Theme.text
    property color selectionColor: Theme.accentSoft
    // Added to the playing sentence's characters: any of color, background, bold, italic, underline.
    property var playingStyle: ({ background: Theme.accentSoft })
    property int horizontalAlignment: TextEdit.AlignLeft
    property real paragraphSpacing: 12
    property real topPadding: 24
    property real bottomPadding: 48
    property real leftPadding: 40
    property real rightPadding: 80
    // While projection is live the Up and Down keys step the projection instead of scrolling.
    property bool projectionLive: false
    // The view scrolls to keep the playing sentence in sight.
    property bool followPlaying: true
    // What scrolls with the text above and below the paragraphs (a heading, notes); the pointer over them is
    // theirs, not the selection's.
    property Component headerContent: null
    property Component footerContent: null
    // Drawn behind each paragraph, filling it; the loaded item reads its paragraph as `parent.paragraphIndex`.
    property Component paragraphBackground: null
    // The object name of each paragraph's row, by paragraph.
    property var paragraphNames: []

    signal selectionReported(string text, var parts)
    // A `scrollTo` reached its target (not when stopped by another).
    signal scrollEnded()
    // A mouse button went down on a paragraph (view coordinates), and a primary click that moved nothing.
    signal paragraphPressed(int paragraph, int offset, int button, int modifiers, real x, real y)
    signal paragraphTapped(int paragraph, int offset, int modifiers)

    function setPlaying(paragraph, start, end) { readingModel.setPlaying(paragraph, start, end) }
    function clearPlaying() { readingModel.clearPlaying() }
    function select(startParagraph, startOffset, endParagraph, endOffset) {
        readingModel.select(startParagraph, startOffset, endParagraph, endOffset)
    }
    function selectAll() { readingModel.selectAll() }
    function clearSelection() { readingModel.clearSelection() }
    function copy() { return readingModel.copy() }

    // The text position under a point of the view: {paragraph, offset, inside}. Points above or below the view
    // count as its top or bottom line, points in a gap between paragraphs as the end of the paragraph above;
    // `inside` tells whether the point lies on the paragraph itself.
    function positionAt(x, y) {
        if (listView.count === 0)
            return { paragraph: 0, offset: 0 }
        const probeX = listView.contentX + view.leftPadding + 1
        const cy = listView.contentY + Math.max(0, Math.min(listView.height - 1, y))
        let index = listView.indexAt(probeX, cy)
        if (index >= 0) {
            const item = listView.itemAtIndex(index)
            const local = item.mapFromItem(listView.contentItem, x + listView.contentX, cy)
            return { paragraph: index, offset: item.offsetAt(local.x, local.y), inside: true }
        }
        index = listView.indexAt(probeX, cy - listView.paragraphGap - 1)
        if (index >= 0)
            return { paragraph: index, offset: listView.itemAtIndex(index).text.length }
        if (listView.headerItem && cy < listView.headerItem.y + listView.headerItem.height)
            return { paragraph: 0, offset: 0 }
        const last = listView.itemAtIndex(listView.count - 1)
        return { paragraph: listView.count - 1, offset: last ? last.text.length : 0 }
    }

    // Whether a point of the view lies on the header or footer content.
    function onScrollingContent(x, y) {
        for (const part of [listView.headerItem, listView.footerItem]) {
            const content = part ? part.content : null
            if (content && content.item && content.contains(content.mapFromItem(view, x, y)))
                return true
        }
        return false
    }

    function scrollTo(target, duration) {
        const top = listView.originY
        const bottom = Math.max(top, listView.originY + listView.contentHeight - listView.height)
        scrollAnimation.stop()
        scrollAnimation.to = Math.max(top, Math.min(bottom, target))
        scrollAnimation.duration = duration
        scrollAnimation.start()
    }

    function revealPlaying() {
        const playing = readingModel.playing
        if (playing.paragraph === undefined)
            return
        let item = listView.itemAtIndex(playing.paragraph)
        if (!item) {
            listView.positionViewAtIndex(playing.paragraph, ListView.Center)
            item = listView.itemAtIndex(playing.paragraph)
            if (!item)
                return
        }
        const start = item.rectangleAt(playing.start)
        const end = item.rectangleAt(playing.end)
        const top = item.y + start.y
        const bottom = item.y + end.y + end.height
        const margin = 24
        if (top >= listView.contentY + margin && bottom <= listView.contentY + listView.height - margin)
            return
        view.scrollTo(top - listView.height / 3, 250)
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.tr("Texte de lecture", Texts.revision)

    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Copy)) {
            event.accepted = readingModel.copy()
            return
        }
        if (event.matches(StandardKey.SelectAll)) {
            readingModel.selectAll()
            event.accepted = true
            return
        }
        if (event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        let step = 0
        if (event.key === Qt.Key_Down && !view.projectionLive)
            step = 60
        else if (event.key === Qt.Key_Up && !view.projectionLive)
            step = -60
        else if (event.key === Qt.Key_PageDown)
            step = 0.8 * listView.height
        else if (event.key === Qt.Key_PageUp)
            step = -0.8 * listView.height
        if (step === 0)
            return
        view.scrollTo((scrollAnimation.running ? scrollAnimation.to : listView.contentY) + step, 100)
        event.accepted = true
    }

    ReadingTextModel {
        id: readingModel
        onSelectionReported: (text, parts) => view.selectionReported(text, parts)
        onPlayingChanged: if (view.followPlaying) Qt.callLater(view.revealPlaying)
    }

    NumberAnimation {
        id: scrollAnimation
        target: listView
        property: "contentY"
        easing.type: Easing.OutCubic
        onFinished: view.scrollEnded()
    }

    ListView {
        id: listView
        objectName: "readingList"
        anchors.fill: parent
        model: readingModel
        clip: true
        spacing: view.paragraphSpacing
        boundsBehavior: Flickable.StopAtBounds
        // Paragraphs a screen above and below are built ahead, so following the playing sentence into the next
        // paragraph finds it ready instead of building it in that frame.
        cacheBuffer: Math.max(320, height)
        readonly property real paragraphGap: spacing
        header: Column {
            readonly property alias content: headerLoader
            width: listView.width
            Item { height: view.topPadding; width: 1 }
            Loader { id: headerLoader; width: parent.width; sourceComponent: view.headerContent }
        }
        footer: Column {
            readonly property alias content: footerLoader
            width: listView.width
            Loader { id: footerLoader; width: parent.width; sourceComponent: view.footerContent }
            Item { height: view.bottomPadding; width: 1 }
        }

        delegate: Item {
            id: paragraph
            // A page's own settings of the row (ReadingTextModel.setRowInfo) come first.
            objectName: info.name ?? view.paragraphNames[index] ?? "readingParagraph"
            required property int index
            required property string text
            required property int selectionStart
            required property int selectionEnd
            required property var info
            readonly property int alignment: info.alignment ?? view.horizontalAlignment
            readonly property real indent: info.indent ?? 0

            x: view.leftPadding + indent
            width: listView.width - view.leftPadding - view.rightPadding - indent
            height: pieces.height

            // The pieces beside and below the exclusion area exist only while it cuts the paragraph: most rows
            // are one piece.
            readonly property Item middle: middleSlot.item && middleSlot.item.visible ? middleSlot.item : null
            readonly property Item tail: tailSlot.item && tailSlot.item.visible ? tailSlot.item : null

            // Offsets of the paragraph, from and to points of the paragraph item (a piece's place is its slot's).
            function pieceAt(y) {
                if (middle && y >= middleSlot.y && (!tail || y < tailSlot.y))
                    return middleSlot
                if (tail && y >= tailSlot.y - gapItem.height)
                    return tailSlot
                return head.visible || !middle ? headSlot : middleSlot
            }
            function offsetAt(x, y) {
                const slot = pieceAt(y)
                const piece = slot.item
                return piece.start + piece.positionAt(x - slot.x, y - slot.y)
            }
            function rectangleAt(offset) {
                const slot = tail && offset >= tail.start ? tailSlot
                           : middle && offset >= middle.start ? middleSlot : headSlot
                const piece = slot.item
                const r = piece.positionToRectangle(offset - piece.start)
                return Qt.rect(r.x + slot.x, r.y + slot.y, r.width, r.height)
            }

            Loader {
                readonly property int paragraphIndex: paragraph.index
                anchors.fill: parent
                active: view.paragraphBackground !== null
                sourceComponent: view.paragraphBackground
            }

            FlowText {
                id: flow
                width: parent.width
                text: paragraph.text
                font: view.font
                horizontalAlignment: paragraph.alignment
                paragraphHeight: paragraph.height
            }

            Column {
                id: pieces
                width: parent.width
                Item {
                    id: headSlot
                    readonly property Item item: head
                    width: parent.width
                    height: head.visible ? head.height : 0
                    ReadingPiece { id: head; paragraphRow: paragraph; readingView: view; start: 0; end: flow.headEnd }
                }
                Loader {
                    id: middleSlot
                    width: parent.width
                    active: flow.middleEnd > flow.headEnd
                    visible: active
                    sourceComponent: ReadingPiece {
                        paragraphRow: paragraph; readingView: view
                        start: flow.headEnd; end: flow.middleEnd
                        rightPadding: flow.rightMargin
                    }
                }
                Item { id: gapItem; width: 1; height: flow.gap; visible: flow.gap > 0 }
                Loader {
                    id: tailSlot
                    width: parent.width
                    active: paragraph.text.length > flow.middleEnd
                    visible: active
                    sourceComponent: ReadingPiece {
                        paragraphRow: paragraph; readingView: view
                        start: flow.middleEnd; end: paragraph.text.length
                    }
                }
            }
        }
    }

    MouseArea {
        id: pointer
        objectName: "readingPointer"
        anchors.fill: listView
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true
        cursorShape: Qt.IBeamCursor
        property real lastX: 0
        property real lastY: 0
        // The paragraph position of the press, and whether a drag has left it since.
        property var pressedAt: null
        property bool moved: false

        function track(mouse) {
            lastX = mouse.x
            lastY = mouse.y
        }
        onPressed: (mouse) => {
            if (view.onScrollingContent(mouse.x, mouse.y)) {
                mouse.accepted = false
                return
            }
            track(mouse)
            const primary = mouse.button === Qt.LeftButton
            if (primary)
                view.forceActiveFocus(Qt.MouseFocusReason)
            const at = view.positionAt(mouse.x, mouse.y)
            pressedAt = at.inside ? at : null
            moved = false
            readingModel.press(at.paragraph, at.offset, primary, mouse.button === Qt.RightButton,
                            (mouse.modifiers & Qt.ShiftModifier) !== 0)
            if (at.inside)
                view.paragraphPressed(at.paragraph, at.offset, mouse.button, mouse.modifiers, mouse.x, mouse.y)
        }
        onPositionChanged: (mouse) => {
            track(mouse)
            if (!(pressedButtons & Qt.LeftButton))
                return
            const at = view.positionAt(mouse.x, mouse.y)
            if (!pressedAt || at.paragraph !== pressedAt.paragraph || at.offset !== pressedAt.offset)
                moved = true
            readingModel.dragTo(at.paragraph, at.offset)
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && pressedAt && !moved)
                view.paragraphTapped(pressedAt.paragraph, pressedAt.offset, mouse.modifiers)
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button !== Qt.LeftButton)
                return
            const at = view.positionAt(mouse.x, mouse.y)
            readingModel.selectWordAt(at.paragraph, at.offset)
        }
        onReleased: readingModel.release()
        onCanceled: readingModel.release()

        // Dragging past the top or the bottom edge scrolls the text under the pointer.
        Timer {
            interval: 16
            repeat: true
            running: pointer.pressedButtons & Qt.LeftButton && (pointer.lastY < 0 || pointer.lastY > pointer.height)
            onTriggered: {
                const beyond = pointer.lastY < 0 ? pointer.lastY : pointer.lastY - pointer.height
                const top = listView.originY
                const bottom = Math.max(top, listView.originY + listView.contentHeight - listView.height)
                listView.contentY = Math.max(top, Math.min(bottom, listView.contentY + Math.max(-40, Math.min(40, beyond / 2))))
                const at = view.positionAt(pointer.lastX, pointer.lastY)
                readingModel.dragTo(at.paragraph, at.offset)
            }
        }
    }
}
