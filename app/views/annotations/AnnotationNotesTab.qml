import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The notes; a card opens where the note was written.
Item {
    id: tab
    property var app
    property var model

    EmptyState {
        anchors.fill: parent
        visible: tab.model.notes.length === 0
        title: tab.app.tr("Aucune note", tab.app.textRevision)
        message: tab.app.tr("Ajoutez une note sur un message ou sur une phrase.", tab.app.textRevision)
    }
    ListView {
        id: list
        objectName: "noteList"
        anchors.fill: parent
        visible: tab.model.notes.length > 0
        clip: true
        spacing: 6
        model: tab.model.notes
        delegate: AnnotationCard {
            objectName: "note:" + index
            width: list.width
            app: tab.app
            glyph: "\ue34c"
            title: modelData.title
            quote: modelData.quote
            subtitle: modelData.subtitle
            onOpened: tab.model.openNote(index)
            onDeleted: tab.model.deleteNote(index)
        }
    }
}
