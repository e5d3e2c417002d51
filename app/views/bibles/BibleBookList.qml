import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The books of the open Bible by testament, under a filter field; Enter opens the first book that passes.
Item {
    id: bookList
    objectName: "bibleBookList"
    property var app
    property var model
    property string filter: ""
    // Rebuilt when the filter or the open book changes.
    readonly property var groups: {
        void bookList.model.book
        return bookList.model.bookGroups(bookList.filter)
    }

    RoundSearchField {
        id: field
        objectName: "bookFilter"
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12 }
        implicitHeight: 38
        placeholderText: bookList.app.tr("Rechercher un livre…", bookList.app.textRevision)
        onChanged: (text) => bookList.filter = text
        onSubmitted: {
            const first = bookList.model.firstBookMatching(bookList.filter)
            if (first >= 0)
                bookList.model.selectBook(first)
        }
        suffix: Component {
            ClearFieldButton {
                tooltipText: bookList.app.tr("Effacer", bookList.app.textRevision)
                onCleared: bookList.filter = ""
            }
        }
    }

    Text {
        anchors { left: parent.left; right: parent.right; top: field.bottom; margins: 20 }
        visible: bookList.groups.length === 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.muted
        text: bookList.app.tr("Aucun livre ne correspond à « {texte} ».", bookList.app.textRevision,
                              { texte: bookList.filter })
    }

    ListView {
        id: books
        objectName: "bibleBooks"
        anchors { left: parent.left; right: parent.right; top: field.bottom; bottom: parent.bottom; topMargin: 6 }
        clip: true
        model: bookList.groups
        delegate: Column {
            width: books.width
            GroupLabel { width: parent.width; text: modelData.heading }
            Repeater {
                model: modelData.books
                SidebarRow {
                    objectName: "bibleBook:" + modelData.number
                    width: books.width
                    title: modelData.name
                    selected: modelData.selected
                    trailing: Component {
                        Text {
                            text: modelData.chapters
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.muted
                        }
                    }
                    onTapped: bookList.model.selectBook(modelData.number)
                }
            }
        }
    }
}
