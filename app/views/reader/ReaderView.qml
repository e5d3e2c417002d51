import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The reader of one message: the header and the paragraphs as one selectable text, the title recall bar, the
// reading toolbar. Its state (`ReaderPageModel`) decides everything; this view places the list where the state
// asks (the restored position, the spoken sentence) and tells it where the list stands.
Item {
    id: readerView
    objectName: "readerView"
    property var app
    property string messageId
    property var sentence
    property var model: null
    property real flashT: 0
    property int flashRow: -1
    // The restore has placed the list: from then on every move is reported.
    property bool restored: false
    readonly property color flashColour: "#73F2B33D"
    focus: true

    Component.onCompleted: {
        model = app.openPage("reader", [messageId, sentence])
        model.setColours(Theme.text, Theme.muted, Theme.accent)
        model.attachText(reading.textModel)
        if (model.hasMessage)
            Qt.callLater(model.restore)
    }
    Component.onDestruction: app.closePage(model)
    Connections {
        target: Theme
        function onChanged() { readerView.model.setColours(Theme.text, Theme.muted, Theme.accent) }
    }
    Connections {
        target: readerView.model
        function onHasMessageChanged() { if (readerView.model.hasMessage) Qt.callLater(readerView.model.restore) }
        function onRestoreAsked(target) { readerView.place(target, 10) }
        function onFollowAsked(row, fraction, jump) { readerView.follow(row, fraction, jump) }
        function onScrollToRowAsked(row) { readerView.glideTo(row) }
    }

    Keys.onEscapePressed: (event) => {
        if (event.modifiers === Qt.NoModifier) {
            readerView.model.clearSelection()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    function pulse(t) { return (1 - Math.cos(6 * Math.PI * t)) / 2 }
    function mixed(base, t) {
        const k = pulse(t)
        return Qt.rgba(base.r + (flashColour.r - base.r) * k, base.g + (flashColour.g - base.g) * k,
                       base.b + (flashColour.b - base.b) * k, base.a + (flashColour.a - base.a) * k)
    }
    function clamped(offset) {
        const list = reading.list
        return Math.max(list.originY, Math.min(offset, list.originY + list.contentHeight - list.height))
    }
    // Places the list as the restore asks, again on the next frames while the rows it stands on settle (at most
    // `rounds` times); then the restore is over.
    function place(target, rounds) {
        const list = reading.list
        let settled = true
        if (target.kind === "sentence" || target.kind === "top") {
            let row = list.itemAtIndex(target.row)
            if (!row) {
                list.positionViewAtIndex(target.row, ListView.Beginning)
                row = list.itemAtIndex(target.row)
            }
            if (row) {
                const wanted = clamped(target.kind === "top" ? row.y + target.delta : row.y - 0.3 * list.height)
                settled = Math.abs(wanted - list.contentY) <= 1
                list.contentY = wanted
            }
            if (target.kind === "sentence" && target.flash && rounds === 10) {
                flashRow = target.row
                flash.restart()
            }
        } else if (target.kind === "offset") {
            const wanted = clamped(target.offset)
            list.contentY = wanted
            settled = list.originY + list.contentHeight - list.height >= target.offset
        }
        if (!settled && rounds > 1) {
            Qt.callLater(() => { if (readerView.model) readerView.place(target, rounds - 1) })
            return
        }
        restored = true
        model.restoreDone()
        reportScroll()
    }
    // The row crossing the top edge and how far it reaches above it.
    function reportScroll() {
        if (!restored)
            return
        const list = reading.list
        const probeX = list.contentX + reading.leftPadding + 1
        let row = list.indexAt(probeX, list.contentY)
        if (row < 0)
            row = list.indexAt(probeX, list.contentY + list.spacing + 1)
        const item = row >= 0 ? list.itemAtIndex(row) : null
        model.scrolled(list.contentY, item ? row : -1, item ? list.contentY - item.y : 0)
    }
    function follow(row, fraction, jump) {
        const list = reading.list
        const item = list.itemAtIndex(row)
        if (item) {
            const target = model.followTarget(item.y, item.height, fraction, list.height, list.contentY, list.originY,
                                              list.originY + list.contentHeight - list.height, list.moving)
            if (target !== undefined && target !== null) {
                followAnimation.to = target
                followAnimation.restart()
            }
        } else if (jump) {
            list.positionViewAtIndex(row, ListView.Beginning)
            const built = list.itemAtIndex(row)
            if (built) {
                followAnimation.to = clamped(built.y - 0.3 * list.height)
                followAnimation.restart()
            }
        }
    }
    // Shows the neighbouring unit; the list glides to its paragraph when the paragraph changes.
    function stepParagraph(delta) {
        glideTo(model.step(delta))
    }
    function glideTo(row) {
        if (row < 0)
            return
        const list = reading.list
        let item = list.itemAtIndex(row)
        if (!item) {
            list.positionViewAtIndex(row, ListView.Beginning)
            item = list.itemAtIndex(row)
        }
        if (item)
            reading.scrollTo(item.y - 24, 250)
    }

    NumberAnimation { id: flash; target: readerView; property: "flashT"; from: 0; to: 1; duration: 1800 }
    NumberAnimation {
        id: followAnimation
        target: reading.list
        property: "contentY"
        duration: 700
        easing.type: Easing.InOutCubic
    }

    EmptyState {
        objectName: "readerError"
        anchors.fill: parent
        visible: readerView.model !== null && readerView.model.error !== ""
        glyph: Glyphs.warning
        title: Texts.tr("Une erreur est survenue", Texts.revision)
        message: readerView.model ? readerView.model.error : ""
    }
    SkeletonParagraphs {
        anchors { fill: parent; leftMargin: 32; topMargin: 28; rightMargin: 32; bottomMargin: 24 }
        visible: readerView.model !== null && readerView.model.loading
        padding: 0
        paragraphs: 4
        linesPerParagraph: 4
        withTitle: true
        lineHeight: 12
        maxWidth: 700
    }

    Item {
        id: stack
        anchors.fill: parent
        visible: readerView.model !== null && readerView.model.hasMessage && readerView.model.error === ""

        SelectableTextView {
            id: reading
            objectName: "readerReading"
            anchors.fill: parent
            readonly property real marginLeft: readerView.width < 900 ? 12 : 40
            readonly property real marginRight: readerView.width < 900 ? 72 : 80
            readonly property real columnWidth: Math.min(700, width - marginLeft - marginRight)
            leftPadding: Math.max(marginLeft, (width - columnWidth) / 2)
            rightPadding: Math.max(0, width - leftPadding - columnWidth)
            topPadding: 24
            bottomPadding: 48
            paragraphSpacing: 20
            projectionLive: readerView.model ? readerView.model.live : false
            followPlaying: false
            font: Qt.font({ family: Theme.readingFamily, pixelSize: 18.5 * (readerView.model ? readerView.model.fontScale : 1) })
            textColor: readerView.model ? readerView.model.rowTextColor : Theme.text
            playingStyle: ({ background: readerView.model ? readerView.model.currentColor : Theme.accentSoft })
            // Rows 1,500 px beyond each edge are built ahead.
            Component.onCompleted: list.cacheBuffer = 1500

            headerContent: Item {
                implicitHeight: header.height + 8 + 32
                readonly property real scale: readerView.model ? readerView.model.fontScale : 1
                Column {
                    id: header
                    objectName: "readerHeader"
                    x: reading.leftPadding + 12
                    y: 8
                    width: reading.columnWidth - 12
                    Text {
                        objectName: "readerTitle"
                        width: parent.width
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.readingFamily
                        font.pixelSize: 32 * parent.parent.scale
                        font.italic: true
                        font.weight: Font.Light
                        lineHeight: 1.25
                        color: Theme.text
                        text: readerView.model ? readerView.model.title : ""
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        topPadding: 4
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.readingFamily
                        font.pixelSize: 15 * parent.parent.scale
                        font.italic: true
                        color: Theme.muted
                        text: readerView.model ? readerView.model.originalTitle : ""
                    }
                    Item { width: 1; height: 10 }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.readingFamily
                        font.pixelSize: 17 * parent.parent.scale
                        lineHeight: 1.4
                        color: Theme.text
                        text: readerView.model ? readerView.model.person : ""
                    }
                    Text {
                        objectName: "readerDetails"
                        width: parent.width
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.readingFamily
                        font.pixelSize: 15 * parent.parent.scale
                        lineHeight: 1.4
                        color: Theme.muted
                        text: readerView.model ? readerView.model.details : ""
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.readingFamily
                        font.pixelSize: 15 * parent.parent.scale
                        lineHeight: 1.4
                        color: Theme.muted
                        text: readerView.model ? readerView.model.secondDate : ""
                    }
                    Text {
                        objectName: "readerEmpty"
                        width: parent.width
                        visible: readerView.model ? readerView.model.empty : false
                        topPadding: 24
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                        text: Texts.tr("Le texte de ce sermon n'est pas encore chargé.", Texts.revision)
                    }
                }
            }
            // A row's frame: tinted while the citation layer shows the whole paragraph, pulsing while flashed.
            paragraphBackground: Rectangle {
                readonly property int row: parent.paragraphIndex
                readonly property color base: readerView.model && readerView.model.projectedRow === row
                                              ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                              : "transparent"
                objectName: "readerRowFrame"
                anchors { fill: parent; leftMargin: -12; rightMargin: -8; topMargin: -4; bottomMargin: -4 }
                radius: 8
                color: readerView.flashT > 0 && readerView.flashT < 1 && row === readerView.flashRow
                       ? readerView.mixed(base, readerView.flashT) : base
            }

            onParagraphTapped: (paragraph, offset, modifiers) =>
                readerView.model.tapSentence(paragraph, offset, (modifiers & Qt.ShiftModifier) !== 0)
            onSelectionReported: (text, parts) => readerView.model.selectionReported(text, parts)
            onParagraphPressed: (paragraph, offset, button, modifiers, x, y) => {
                if (button === Qt.RightButton)
                    paragraphMenu.ask(paragraph, reading, x, y)
            }
        }

        Connections {
            target: reading.list
            function onContentYChanged() { readerView.reportScroll() }
        }

        TitleRecallBar {
            objectName: "readerRecallBar"
            anchors { left: parent.left; right: parent.right; rightMargin: 76 }
            scrollable: reading.list
            threshold: 90
            title: RecallText {
                title: readerView.model ? readerView.model.recallTitle : ""
                subtitle: readerView.model ? readerView.model.recallDetails : ""
            }
        }

        ReadingToolbar {
            objectName: "readingToolbar"
            anchors { right: parent.right; rightMargin: 8; top: parent.top; topMargin: 8 }
            height: Math.min(implicitHeight, parent.height - 16)
            previousAction: () => readerView.stepParagraph(-1)
            nextAction: () => readerView.stepParagraph(1)
            previousTooltip: "Paragraphe précédent"
            nextTooltip: "Paragraphe suivant"
            listenAction: readerView.model && readerView.model.hasAudio ? () => readerView.model.listen() : null
            listenWhileLive: true
            exportPdfAction: () => readerView.model.exportPdf()
            projectionMode: readerView.model ? readerView.model.projectionMode : false
            live: readerView.model ? readerView.model.live : false
            frozen: readerView.model ? readerView.model.frozen : false
            textHidden: readerView.model ? readerView.model.textHidden : false
            onToggleProjection: readerView.model.toggleProjection()
            onToggleFreeze: readerView.model.toggleFreeze()
            onToggleTextHidden: readerView.model.toggleTextHidden()
        }

        // Built while sentences are selected and projection is not live.
        Loader {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                      leftMargin: 24; rightMargin: 24; bottomMargin: 8 }
            height: item ? item.implicitHeight : 0
            active: readerView.model !== null && readerView.model.selectionBarShown
            sourceComponent: ReaderSelectionBar {
                app: readerView.app
                model: readerView.model
                onNoteAsked: noteDialog.ask()
            }
        }
    }

    // The menu and the dialogs are built the first time they are asked for: a reader opens without them.
    Loader {
        id: paragraphMenu
        active: false
        function ask(row, over, x, y) {
            active = true
            paragraphMenu.item.ask(row, over, x, y)
        }
        sourceComponent: ParagraphMenu {
            app: readerView.app
            model: readerView.model
            onNewAgendaAsked: (row) => newAgenda.ask("citations", (id) => { if (id) readerView.model.runMenu(row, "agenda:" + id) })
        }
    }
    Loader {
        id: newAgenda
        active: false
        function ask(kind, done) {
            active = true
            newAgenda.item.ask(kind, done)
        }
        sourceComponent: NewAgendaDialog {
            app: readerView.app
            model: readerView.model
        }
    }
    Loader {
        id: noteDialog
        active: false
        function ask() {
            active = true
            noteDialog.item.ask()
        }
        sourceComponent: ReaderNoteDialog {
            app: readerView.app
            model: readerView.model
        }
    }
}
