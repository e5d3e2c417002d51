import QtQuick
import LaSorel.Ui

// Opens the score's linked song in its songbook; nothing is shown unless the songbook holds the linked song.
Item {
    id: root
    objectName: "linkedSongButton"
    property var app
    property string songbook
    property string songGuid

    property var model: null
    Component.onCompleted: {
        if (!root.app)
            return
        root.model = root.app.scoreDialogs().newLinkedSong(root)
        root.model.setSong(root.songbook, root.songGuid)
    }
    onSongbookChanged: if (model) model.setSong(songbook, songGuid)
    onSongGuidChanged: if (model) model.setSong(songbook, songGuid)

    readonly property bool shown: model ? model.shown : false
    visible: shown
    implicitWidth: shown ? button.implicitWidth : 0
    implicitHeight: shown ? button.implicitHeight : 0

    ToolIconButton {
        id: button
        objectName: "openLinkedSong"
        glyph: Glyphs.bookOpen
        tooltip: root.app ? root.app.tr("Ouvrir le cantique lié (paroles)", root.app.textRevision) : ""
        onClicked: root.model.open()
    }
}
