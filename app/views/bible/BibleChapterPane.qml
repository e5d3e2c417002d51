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
    // Verse rows by number, for scrolling and the recall bar.
    property var rows: ({})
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
    // The offset at which `row` stands at `share` of the viewport height.
    function offsetFor(row, share) {
        column.forceLayout()
        const y = row.mapToItem(reading.contentItem, 0, 0).y - reading.height * share
        return Math.max(0, Math.min(y, reading.contentHeight - reading.height))
    }
    function revealSelected(animated, jumpToTop) {
        const row = rows[model.selectedVerse]
        if (row) {
            scrollAnimation.stop()
            const target = offsetFor(row, 0.25)
            if (animated) {
                scrollAnimation.to = target
                scrollAnimation.start()
            } else {
                reading.contentY = target
            }
        } else if (jumpToTop) {
            reading.contentY = 0
        }
    }
    function showNote(number) {
        const row = noteRows[number]
        if (!row)
            return
        scrollAnimation.stop()
        scrollAnimation.to = offsetFor(row, 0.4)
        scrollAnimation.start()
        flashedNote = number
        noteFlash.restart()
    }
    function currentReference() {
        const bottoms = []
        for (const verse of model.verses) {
            const row = rows[verse.number]
            if (row)
                bottoms.push([verse.number, row.mapToItem(reading, 0, row.height).y])
        }
        return model.currentReference(bottoms)
    }

    NumberAnimation { id: verseFlash; target: pane; property: "flashT"; from: 0; to: 1; duration: 1800 }
    NumberAnimation { id: noteFlash; target: pane; property: "noteFlashT"; from: 0; to: 1; duration: 1800 }
    NumberAnimation { id: scrollAnimation; objectName: "verseScroll"; target: reading; property: "contentY"; duration: 300; easing.type: Easing.OutCubic }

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
        const offset = pane.model.restore()
        if (offset >= 0)
            reading.contentY = Math.max(0, Math.min(offset, reading.contentHeight - reading.height))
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

        Flickable {
            id: reading
            objectName: "bibleReading"
            anchors.fill: parent
            visible: !pane.model.showingHits
            contentWidth: width
            contentHeight: column.height + 68
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: {
                if (contentY > 90)
                    pane.currentReferenceText = pane.currentReference()
                if (pane.restored && !pane.model.showingHits)
                    pane.model.saveOffset(contentY)
            }

            Keys.onPressed: (event) => {
                if (event.modifiers !== Qt.NoModifier)
                    return
                const page = reading.height * 0.8
                const step = event.key === Qt.Key_Down && !pane.model.live ? 60
                           : event.key === Qt.Key_Up && !pane.model.live ? -60
                           : event.key === Qt.Key_PageDown ? page : event.key === Qt.Key_PageUp ? -page : 0
                if (step === 0)
                    return
                scrollAnimation.stop()
                scrollAnimation.to = Math.max(0, Math.min(reading.contentY + step, reading.contentHeight - reading.height))
                scrollAnimation.start()
                event.accepted = true
            }

            Column {
                id: column
                y: 20
                x: Math.max(pane.width < 900 ? 12 : 40, (reading.width - width) / 2)
                width: Math.min(700, reading.width - (pane.width < 900 ? 84 : 120))
                spacing: 0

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
                    visible: pane.model.verses.length === 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: Theme.muted
                    text: pane.model.emptyChapterText
                }
                Repeater {
                    model: pane.model.verses
                    BibleVerseRow {
                        width: column.width
                        host: pane
                        verse: modelData
                    }
                }
                BibleNotesSection {
                    width: column.width
                    host: pane
                }
            }
        }

        // The recall bar: the reference of the verse at the top once the heading has scrolled away.
        Rectangle {
            id: recall
            objectName: "bibleRecallBar"
            anchors { left: parent.left; right: parent.right; rightMargin: 76 }
            height: 34
            y: reading.visible && reading.contentY > 90 ? 0 : -height
            Behavior on y { enabled: Theme.animationsEnabled; NumberAnimation { duration: 160 } }
            color: Theme.panel
            opacity: 0.96
            Text {
                anchors.centerIn: parent
                textFormat: Text.StyledText
                color: Theme.text
                text: "<b>" + pane.currentReferenceText + "</b>" + (pane.model.bibleName !== ""
                      ? "&nbsp;&nbsp;&nbsp;<font color='" + Theme.muted + "'>" + pane.model.bibleName + "</font>" : "")
            }
        }

        Column {
            objectName: "readingToolbar"
            visible: reading.visible
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 6
            ToolIconButton {
                objectName: "previousVerse"
                glyph: "\ue13c"
                tooltip: pane.app.tr("Verset précédent", pane.app.textRevision)
                onClicked: pane.model.stepVerse(-1)
            }
            ToolIconButton {
                objectName: "nextVerse"
                glyph: "\ue136"
                tooltip: pane.app.tr("Verset suivant", pane.app.textRevision)
                onClicked: pane.model.stepVerse(1)
            }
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
    function openVerseMenu(verse, item, x, y) { verseMenu.ask(verse, item, x, y) }

    BibleNoteDialog {
        id: noteDialog
        app: pane.app
        model: pane.model
    }
}
