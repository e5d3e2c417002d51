import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The reading and projecting area of the Bible page: the search bar; the hit list or the open chapter with its
// notes, recall bar and verse steps; the verse selection bar; the navigation bar.
Item {
    id: pane
    objectName: "bibleChapterPane"
    property var app
    property var model
    // The verse rows' marks, read once per change for every row's frame.
    readonly property var verseRows: model.verses
    // Note rows by number, for scrolling to a note.
    property var noteRows: ({})
    property int flashedNote: -1
    property real flashT: 0
    property real noteFlashT: 0
    property bool restored: false
    readonly property color flashColour: "#73F2B33D"
    focus: true

    function pulse(t) { return (1 - Math.cos(6 * Math.PI * t)) / 2 }
    function mixed(base, t) {
        const k = pulse(t)
        return Qt.rgba(base.r + (flashColour.r - base.r) * k, base.g + (flashColour.g - base.g) * k,
                       base.b + (flashColour.b - base.b) * k, base.a + (flashColour.a - base.a) * k)
    }
    // The offset at which an item of the list's content stands at `share` of the viewport height.
    function offsetFor(item, share) {
        const list = reading.list
        const y = item.mapToItem(list.contentItem, 0, 0).y - list.height * share
        return Math.max(list.originY, Math.min(y, list.originY + list.contentHeight - list.height))
    }
    function clampedOffset(offset) {
        const list = reading.list
        return Math.max(list.originY, Math.min(offset, list.originY + list.contentHeight - list.height))
    }
    // The verse being brought to a quarter of the view: rows laid out during the scroll (their heights were only
    // estimated) can move it, so its place is checked again when the scroll ends.
    property int revealing: -1
    function revealSelected(animated, jumpToTop) {
        const list = reading.list
        const index = model.paragraphOfVerse(model.selectedVerse)
        revealing = -1
        if (index >= 0) {
            let row = list.itemAtIndex(index)
            if (!row) {
                list.positionViewAtIndex(index, ListView.Center)
                row = list.itemAtIndex(index)
            }
            if (!row)
                return
            if (animated) {
                revealing = index
                reading.scrollTo(offsetFor(row, 0.25), 300)
            } else {
                list.contentY = offsetFor(row, 0.25)
            }
        } else if (jumpToTop) {
            list.contentY = list.originY
        }
    }
    function showNote(number) {
        const row = noteRows[number]
        if (!row)
            return
        reading.scrollTo(offsetFor(row, 0.4), 300)
        flashedNote = number
        noteFlash.restart()
    }
    function currentReference() {
        const list = reading.list
        const bottoms = []
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row)
                bottoms.push([model.verseOfParagraph(i), row.mapToItem(reading, 0, row.height).y])
        }
        return model.currentReference(bottoms)
    }

    NumberAnimation { id: verseFlash; target: pane; property: "flashT"; from: 0; to: 1; duration: 1800 }
    NumberAnimation { id: noteFlash; target: pane; property: "noteFlashT"; from: 0; to: 1; duration: 1800 }

    Connections {
        target: pane.model
        function onRevealVerse(chapterChanged, flashAsked) {
            Qt.callLater(() => {
                pane.revealSelected(true, chapterChanged)
                if (flashAsked)
                    verseFlash.restart()
            })
        }
        function onNoteShown(number) { pane.showNote(number) }
    }
    Component.onCompleted: Qt.callLater(() => {
        // The pane may be gone before its first frame.
        if (!pane.model)
            return
        const offset = pane.model.restore()
        if (offset >= 0)
            reading.list.contentY = pane.clampedOffset(offset)
        else
            pane.revealSelected(false, false)
        pane.restored = true
    })

    Keys.onEscapePressed: (event) => {
        if (event.modifiers === Qt.NoModifier) {
            pane.model.clearSelection()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    BibleSearchBar {
        id: searchBar
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        app: pane.app
        model: pane.model
        z: 2
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: searchBar.bottom; topMargin: 8
                  bottom: selectionBar.visible ? selectionBar.top : navBar.visible ? navBar.top : parent.bottom }

        BibleHitList {
            anchors.fill: parent
            visible: pane.model.showingHits
            app: pane.app
            model: pane.model
        }

        SelectableTextView {
            id: reading
            objectName: "bibleReading"
            anchors.fill: parent
            visible: !pane.model.showingHits
            // The reading column: at most 700 wide, centred between the reading margins.
            readonly property real marginLeft: pane.width < 900 ? 12 : 40
            readonly property real marginRight: pane.width < 900 ? 72 : 80
            readonly property real columnWidth: Math.min(700, width - marginLeft - marginRight)
            leftPadding: Math.max(marginLeft, (width - columnWidth) / 2)
            rightPadding: Math.max(0, width - leftPadding - columnWidth)
            topPadding: 20
            bottomPadding: 48
            paragraphSpacing: 6
            projectionLive: pane.model.live
            followPlaying: false
            font: Qt.font({ family: Theme.readingFamily, pixelSize: 18.5 * pane.model.fontScale })
            paragraphs: pane.model.paragraphs
            paragraphNames: pane.model.paragraphNames
            styles: pane.model.paragraphStyles

            headerContent: Item {
                implicitHeight: heading.height
                Column {
                    id: heading
                    x: reading.leftPadding
                    width: reading.columnWidth
                    Text {
                        objectName: "bibleHeading"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: "Literata"
                        font.pixelSize: 30
                        color: Theme.text
                        text: pane.model.heading
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        color: Theme.muted
                        text: pane.model.bibleName
                    }
                    Item {
                        width: parent.width
                        height: showAll.visible ? showAll.height : 0
                        Button {
                            id: showAll
                            objectName: "showWholeChapter"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: pane.model.subsetShown
                            flat: true
                            text: pane.app.tr("Afficher tout le chapitre", pane.app.textRevision)
                            onClicked: pane.model.showWholeChapter()
                        }
                    }
                    Item { width: 1; height: 20 }
                    Text {
                        width: parent.width
                        visible: pane.model.paragraphs.length === 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.muted
                        text: pane.model.emptyChapterText
                    }
                }
            }
            footerContent: Item {
                implicitHeight: notesSection.visible ? notesSection.height : 0
                BibleNotesSection {
                    id: notesSection
                    x: reading.leftPadding
                    width: reading.columnWidth
                    host: pane
                }
            }
            // A verse's frame: a band of the selection colour while it is in the annotation selection (dotted
            // along its foot in the accent colour too), tinted while it is projected live or is the verse a
            // reference or a hit opened, pulsing while it is flashed.
            paragraphBackground: Rectangle {
                id: frame
                readonly property var row: pane.verseRows[parent.paragraphIndex]
                readonly property color base: row && row.selected ? Theme.selection
                                              : row && (row.projected || row.target)
                                              ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                              : "transparent"
                anchors { fill: parent; leftMargin: -4; rightMargin: -4; topMargin: -3; bottomMargin: -3 }
                radius: 6
                color: pane.flashT > 0 && pane.flashT < 1 && row && row.number === pane.model.selectedVerse
                       ? pane.mixed(base, pane.flashT) : base
                Row {
                    objectName: "verseSelectedMark"
                    visible: frame.row ? frame.row.selected : false
                    anchors { left: parent.left; bottom: parent.bottom; leftMargin: 4 }
                    spacing: 3
                    Repeater {
                        model: parent.visible ? Math.floor((frame.width - 8) / 5) : 0
                        Rectangle { width: 2; height: 2.2; color: Theme.accent }
                    }
                }
            }

            onParagraphPressed: (paragraph, offset, button, modifiers, x, y) => {
                const verse = pane.model.verseOfParagraph(paragraph)
                if (button === Qt.RightButton)
                    verseMenu.ask(verse, reading, x, y)
                else if (button === Qt.LeftButton && pane.model.live && pane.model.linkAt(paragraph, offset) === "")
                    pane.model.tapVerse(verse, true, false)
            }
            onParagraphTapped: (paragraph, offset, modifiers) => {
                const link = pane.model.linkAt(paragraph, offset)
                if (link !== "")
                    pane.model.openLink(link)
                else if (!pane.model.live)
                    pane.model.tapVerse(pane.model.verseOfParagraph(paragraph), false,
                                        (modifiers & Qt.ShiftModifier) !== 0)
            }
            onSelectionReported: (text, parts) => pane.model.projectSelectedParts(parts)
            onScrollEnded: {
                const row = pane.revealing >= 0 ? reading.list.itemAtIndex(pane.revealing) : null
                pane.revealing = -1
                if (row && Math.abs(reading.list.contentY - pane.offsetFor(row, 0.25)) > 1)
                    reading.list.contentY = pane.offsetFor(row, 0.25)
            }
        }

        Connections {
            target: reading.list
            function onContentYChanged() {
                if (reading.list.contentY - reading.list.originY > 90)
                    pane.currentReferenceText = pane.currentReference()
                if (pane.restored && !pane.model.showingHits)
                    pane.model.saveOffset(reading.list.contentY)
            }
        }

        // The recall bar: the reference of the verse at the top once the heading has scrolled away.
        TitleRecallBar {
            objectName: "bibleRecallBar"
            anchors { left: parent.left; right: parent.right; rightMargin: 76 }
            visible: reading.visible
            scrollable: reading.list
            threshold: 90
            title: RecallText { title: pane.currentReferenceText; subtitle: pane.model.bibleName }
        }

        ReadingToolbar {
            objectName: "readingToolbar"
            visible: reading.visible
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            height: Math.min(implicitHeight, parent.height - 16)
            previousAction: () => pane.model.stepVerse(-1)
            nextAction: () => pane.model.stepVerse(1)
            previousTooltip: "Verset précédent"
            nextTooltip: "Verset suivant"
            projectionMode: pane.model.projectionMode
            live: pane.model.live
            frozen: pane.model.frozen
            textHidden: pane.model.textHidden
            onToggleProjection: pane.model.toggleProjection()
            onToggleFreeze: pane.model.toggleFreeze()
            onToggleTextHidden: pane.model.toggleTextHidden()
        }
    }
    property string currentReferenceText: ""

    VerseSelectionBar {
        id: selectionBar
        anchors { left: parent.left; right: parent.right; bottom: navBar.visible ? navBar.top : parent.bottom }
        visible: pane.model.selectionBarShown
        app: pane.app
        model: pane.model
        onNoteAsked: noteDialog.ask()
    }

    BibleNavBar {
        id: navBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: !pane.model.showingHits
        app: pane.app
        model: pane.model
    }

    VerseMenu {
        id: verseMenu
        app: pane.app
        model: pane.model
        onNewAgendaAsked: (verse) => newAgenda.ask("versets", (id) => { if (id) pane.model.addToAgenda(verse, id) })
    }
    NewAgendaDialog {
        id: newAgenda
        app: pane.app
        model: pane.model
    }

    BibleNoteDialog {
        id: noteDialog
        app: pane.app
        model: pane.model
    }
}
