import QtQuick
import LaSorel
import LaSorel.Ui

// The library page: "/" and "/lecture/:id" share it. The library's own list is not here yet, so "/" shows its
// title only and "/lecture/:id" shows the reader of that message alone. Asking for another message or another
// sentence builds a fresh reader, which places itself anew.
Item {
    id: library
    objectName: "libraryView"
    property var app
    property string title
    property var arguments: ({})
    readonly property string messageId: library.arguments.id || ""
    readonly property string readerKey: messageId === "" ? ""
        : messageId + ":" + (library.arguments.sentence === undefined ? "" : library.arguments.sentence)

    Loader {
        id: readerLoader
        anchors.fill: parent
        active: false
        sourceComponent: reader
    }
    function showReader() {
        readerLoader.active = false
        readerLoader.active = library.readerKey !== ""
    }
    onReaderKeyChanged: showReader()
    Component.onCompleted: showReader()

    Component {
        id: reader
        ReaderView {
            app: library.app
            messageId: library.messageId
            sentence: library.arguments.sentence
        }
    }
    PlaceholderPage {
        anchors.fill: parent
        visible: library.readerKey === ""
        title: library.app.tr(library.title, library.app.textRevision)
        note: library.app.tr("Cette page arrive dans une prochaine version de {app}.", library.app.textRevision,
                             { app: "La Sorel" })
        pageName: "LibraryView"
        arguments: library.arguments
    }
}
