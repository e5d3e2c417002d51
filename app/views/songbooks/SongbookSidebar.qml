import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The sidebar of the songbook page: the title row, then the books above a handle that resizes them, and the
// open book's songs with their filter below it.
Item {
    id: sidebar
    property var page
    property var split
    property var app
    // The page view with the management dialogs.
    property var songbooks

    function tr(text, values) { return sidebar.app.tr(text, sidebar.app.textRevision, values || {}) }

    SidebarTitle {
        id: titleRow
        anchors { left: parent.left; right: parent.right; top: parent.top }
        text: sidebar.tr("Recueils de cantiques")
        SongbookMenu { app: sidebar.app; page: sidebar.page }
    }
    // Showing the sidebar asks the server for its books, for the menu and the banner.
    Component.onCompleted: sidebar.page.fetchServerSongbooks()

    Loader {
        anchors { left: parent.left; right: parent.right; top: titleRow.bottom; bottom: parent.bottom }
        sourceComponent: ({ placeholder: placeholderBooks, noBooks: noBooks, books: booksAndSongs })[sidebar.page.sidebar]
    }

    Component {
        id: placeholderBooks
        Skeleton { SkeletonList { width: parent ? parent.width : 0; rows: 10 } }
    }
    Component {
        id: noBooks
        SidebarEmpty {
            objectName: "noBooks"
            title: sidebar.tr("Aucun recueil")
            message: sidebar.tr("Installez ou importez un recueil avec le menu ⋮ ci-dessus.")
        }
    }
    Component {
        id: booksAndSongs
        Item {
            id: area
            GroupLabel {
                id: group
                anchors { left: parent.left; right: parent.right; top: parent.top }
                text: sidebar.tr("Recueils")
            }
            Item {
                id: splitArea
                objectName: "booksSplit"
                anchors { left: parent.left; right: parent.right; top: group.bottom; bottom: parent.bottom }
                // The height of the books list: the stored one, followed except while the handle is dragged.
                property real wanted: sidebar.split ? sidebar.split.value : 200
                property bool dragging: false
                property real dragStart: 0
                readonly property real topHeight: Math.min(booksList.contentHeight,
                                                           sidebar.page.clampSplit(wanted, height))
                Connections {
                    target: sidebar.split
                    enabled: !splitArea.dragging
                    function onChanged() { splitArea.wanted = sidebar.split.value }
                }

                ListView {
                    id: booksList
                    objectName: "booksList"
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: splitArea.topHeight
                    clip: true
                    model: sidebar.page.books
                    Component.onCompleted: {
                        const remembered = sidebar.page.booksListOffset()
                        if (remembered >= 0)
                            contentY = Math.min(remembered, Math.max(0, contentHeight - height))
                        else
                            Qt.callLater(revealOpenBook)
                    }
                    // The open book is brought into sight when it is opened (a search hit, a restored place).
                    readonly property int openRow: sidebar.page.openBookRow
                    onOpenRowChanged: Qt.callLater(revealOpenBook)
                    function revealOpenBook() {
                        if (openRow >= 0 && openRow < count)
                            positionViewAtIndex(openRow, ListView.Contain)
                    }
                    onMovementEnded: sidebar.page.rememberBooksListOffset(contentY)
                    delegate: SidebarRow {
                        objectName: "book:" + modelData.code
                        width: booksList.width
                        title: modelData.name
                        subtitle: modelData.subtitle
                        selected: modelData.open
                        leading: Component {
                            GlyphIcon { glyph: Glyphs.folder; size: 20; color: modelData.open ? Theme.accent : Theme.muted }
                        }
                        onTapped: sidebar.page.open(modelData.code)
                    }
                }

                Item {
                    id: handle
                    objectName: "splitHandle"
                    anchors { left: parent.left; right: parent.right; top: booksList.bottom }
                    height: 32
                    readonly property bool lit: hover.hovered || splitArea.dragging
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width - 32
                        height: handle.lit ? 2 : 1
                        color: handle.lit ? Theme.accent : Theme.border
                    }
                    HoverHandler { id: hover; cursorShape: Qt.SizeVerCursor }
                    DragHandler {
                        target: null
                        yAxis.enabled: true
                        xAxis.enabled: false
                        onActiveChanged: {
                            if (active) {
                                splitArea.dragging = true
                                splitArea.wanted = sidebar.page.clampSplit(booksList.height, splitArea.height)
                                splitArea.dragStart = splitArea.wanted
                            } else {
                                splitArea.dragging = false
                                if (sidebar.split) {
                                    sidebar.split.resize(splitArea.wanted)
                                    sidebar.split.save()
                                }
                            }
                        }
                        onTranslationChanged: if (active)
                            splitArea.wanted = sidebar.page.clampSplit(splitArea.dragStart + translation.y, splitArea.height)
                    }
                }

                ColumnLayout {
                    anchors { left: parent.left; right: parent.right; top: handle.bottom; bottom: parent.bottom }
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 12
                        Text {
                            Layout.fillWidth: true
                            text: sidebar.page.openName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: 600
                            color: Theme.text
                        }
                        Button {
                            objectName: "newSongButton"
                            text: "+ " + sidebar.tr("Nouveau")
                            enabled: sidebar.page.bookLoaded
                            flat: true
                            onClicked: sidebar.page.addSong()
                        }
                    }
                    RoundSearchField {
                        id: filter
                        objectName: "songFilter"
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        filled: true
                        fill: Theme.panel
                        placeholderText: sidebar.tr("Titre, paroles ou numéro…")
                        Component.onCompleted: text = sidebar.page.query
                        onChanged: (text) => sidebar.page.setQuery(text)
                        suffix: ClearFieldButton { onCleared: sidebar.page.setQuery("") }
                        Connections {
                            target: sidebar.page
                            function onChanged() {
                                if (sidebar.page.query === "" && filter.text !== "")
                                    filter.clear()
                            }
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        sourceComponent: ({ nothing: null, placeholder: placeholderSongs, emptyBook: emptySongs,
                                            list: songsList })[sidebar.page.songsArea] ?? null
                    }
                }
            }
        }
    }
    SongMenu {
        id: songMenu
        app: sidebar.app
        page: sidebar.page
    }

    Component {
        id: placeholderSongs
        Skeleton { SkeletonList { width: parent ? parent.width : 0; rows: 12; withSquare: false } }
    }
    Component {
        id: emptySongs
        SidebarEmpty {
            title: sidebar.tr("Aucun cantique")
            message: sidebar.tr("Ajoutez le premier avec « Nouveau ».")
        }
    }
    Component {
        id: songsList
        ListView {
            id: songs
            objectName: "songsList"
            clip: true
            model: sidebar.page.songs
            // Every book has its own list, which starts where it was left.
            readonly property string book: sidebar.page.openCode
            footer: Item { height: 12 }
            delegate: SidebarRow {
                id: songRow
                objectName: "song:" + songIndex
                width: songs.width
                height: sidebar.page.songRowHeight
                title: label
                selected: model.selected
                onTapped: sidebar.page.pressSong(songIndex)
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onPressedChanged: if (pressed)
                        songMenu.ask(songIndex, songRow, point.position.x, point.position.y)
                }
            }
            function restore() { contentY = sidebar.page.initialSongsOffset(height) }
            Component.onCompleted: Qt.callLater(restore)
            onBookChanged: Qt.callLater(restore)
            onMovementEnded: sidebar.page.rememberSongListOffset(contentY)
            Component.onDestruction: sidebar.page.rememberSongListOffset(contentY)
            // A newly selected song is brought into view after the next frame.
            readonly property int selectedSong: sidebar.page.selectedSong
            onSelectedSongChanged: Qt.callLater(() => {
                const revealed = sidebar.page.revealSongsOffset(songs.contentY, songs.height)
                if (revealed !== songs.contentY)
                    songs.contentY = revealed
            })
        }
    }
}
