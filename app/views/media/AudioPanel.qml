import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The media page's audio panel: header with the count, the filter and "Importer", the help line, the sources
// (a list beside the tracks from 900 wide, chips above them below), the tracks, the queue at the right from 1150
// while shown and a file is open, and the player bar while a file is open. Its keys drive the player.
FocusScope {
    id: panel
    objectName: "audioPanel"
    property var app
    property var model: app ? app.newAudioPanel() : null
    readonly property var player: app ? app.libraryAudio : null
    signal importAsked()
    function t(text) { return panel.app.tr(text, panel.app.textRevision) }
    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: (event) => {
        if (!panel.player || event.modifiers !== Qt.NoModifier)
            return
        const p = panel.player
        switch (event.key) {
        case Qt.Key_Space: p.toggle(); break
        case Qt.Key_Left: p.skip(-5000); break
        case Qt.Key_Right: p.skip(5000); break
        case Qt.Key_Up: p.setVolume(p.volume + 5); break
        case Qt.Key_Down: p.setVolume(p.volume - 5); break
        case Qt.Key_M: p.toggleMute(); break
        case Qt.Key_N: p.next(); break
        case Qt.Key_P: p.previous(); break
        default: return
        }
        event.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: panel.t("Audios")
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                objectName: "audioCount"
                textFormat: Text.PlainText
                text: panel.model ? String(panel.model.audioCount) : ""
                font.pixelSize: 16
                color: Theme.muted
            }
            Item { Layout.fillWidth: true }
            RoundSearchField {
                id: filterField
                objectName: "audioFilter"
                Layout.preferredWidth: 240
                implicitHeight: 38
                placeholderText: panel.t("Filtrer…")
                onChanged: (text) => panel.model.filter = text
                suffix: Component {
                    ClearFieldButton {
                        visible: filterField.text !== ""
                        onClicked: { filterField.clear(); panel.model.filter = "" }
                    }
                }
            }
            Button {
                objectName: "audioImport"
                flat: true
                text: panel.t("Importer")
                onClicked: panel.importAsked()
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.muted
            text: panel.t("Un clic lit l'audio et la suite de la liste ; le spectre du modèle « Audio » suit la lecture sur l'écran de projection. Espace : lecture/pause, ←/→ : ±5 s, ↑/↓ : volume, N/P : suivant/précédent.")
        }

        Item {
            id: body
            objectName: "audioBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            readonly property bool wide: panel.model ? panel.model.sourcesBeside(width) : false
            readonly property bool queueBeside: panel.model && panel.player
                                                ? (panel.player.loaded, panel.model.queueShown, panel.model.queueBeside(width)) : false

            MediaCard {
                id: sources
                objectName: "audioSources"
                visible: body.wide
                width: 230
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                ListView {
                    anchors { fill: parent; margins: 6 }
                    clip: true
                    model: panel.model ? [{ id: "", name: panel.t("Tous les audios"), count: panel.model.audioCount,
                                            selected: panel.model.sourceId === "" }].concat(panel.model.playlists) : []
                    delegate: SidebarRow {
                        required property var modelData
                        width: ListView.view.width
                        title: modelData.name
                        subtitle: String(modelData.count)
                        selected: modelData.selected
                        onTapped: panel.model.chooseSource(modelData.id)
                    }
                }
            }
            Flow {
                id: chips
                objectName: "audioSourceChips"
                visible: !body.wide
                height: visible ? 40 : 0
                anchors { left: parent.left; right: parent.right; top: parent.top }
                spacing: 6
                Repeater {
                    model: panel.model ? [{ id: "", name: panel.t("Tous les audios"), selected: panel.model.sourceId === "" }]
                                         .concat(panel.model.playlists) : []
                    Button {
                        required property var modelData
                        text: modelData.name
                        checkable: true
                        checked: modelData.selected
                        onClicked: panel.model.chooseSource(modelData.id)
                    }
                }
            }
            MediaCard {
                id: trackCard
                objectName: "audioTracks"
                anchors {
                    left: body.wide ? sources.right : parent.left
                    leftMargin: body.wide ? 12 : 0
                    right: queueCard.visible ? queueCard.left : parent.right
                    rightMargin: queueCard.visible ? 12 : 0
                    top: body.wide ? parent.top : chips.bottom
                    topMargin: body.wide ? 0 : 8
                    bottom: parent.bottom
                }
                ColumnLayout {
                    anchors { fill: parent; margins: 8 }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "trackListTitle"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: panel.model ? panel.model.title : ""
                            elide: Text.ElideRight
                            font.bold: true
                            color: Theme.text
                        }
                        Button {
                            objectName: "playAll"
                            text: panel.t("Tout lire")
                            enabled: trackList.count > 0
                            onClicked: panel.model.playAll()
                        }
                    }
                    ListView {
                        id: trackList
                        objectName: "trackList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: panel.model ? panel.model.tracks : []
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "track_" + index
                            width: ListView.view.width
                            height: 48
                            radius: 8
                            color: modelData.current ? Theme.accentSoft : "transparent"
                            RowLayout {
                                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                                Item {
                                    Layout.preferredWidth: 28
                                    Layout.fillHeight: true
                                    GlyphIcon {
                                        anchors.centerIn: parent
                                        visible: modelData.current
                                        glyph: modelData.playing ? Glyphs.speakerHigh : Glyphs.pause
                                        color: Theme.accent
                                        size: 16
                                    }
                                    Text {
                                        anchors.centerIn: parent
                                        visible: !modelData.current
                                        textFormat: Text.PlainText
                                        text: String(modelData.number)
                                        color: Theme.muted
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: modelData.name
                                    elide: Text.ElideRight
                                    color: Theme.text
                                }
                            }
                            TapHandler { onTapped: panel.model.playRow(index) }
                        }
                    }
                }
                EmptyState {
                    anchors.fill: parent
                    visible: trackList.count === 0
                    glyph: Glyphs.musicNotes
                    title: panel.model ? panel.model.emptyTitle : ""
                    message: panel.model ? panel.model.emptyText : ""
                }
            }
            MediaCard {
                id: queueCard
                objectName: "audioQueue"
                visible: body.queueBeside
                width: 290
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                ColumnLayout {
                    anchors { fill: parent; margins: 8 }
                    Text { textFormat: Text.PlainText; text: panel.t("File d'attente"); font.bold: true; color: Theme.text }
                    Text {
                        objectName: "queueLine"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: panel.player ? panel.player.queueLine : ""
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.muted
                    }
                    ListView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: panel.player ? panel.player.queue : []
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            height: 40
                            radius: 8
                            color: modelData.current ? Theme.accentSoft : "transparent"
                            Text {
                                anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                                text: (index + 1) + "  " + modelData.name
                                elide: Text.ElideRight
                                color: modelData.played ? Theme.muted : Theme.text
                            }
                            TapHandler { onTapped: panel.player.playQueued(index) }
                        }
                    }
                }
            }
        }

        AudioPlayerBar {
            Layout.fillWidth: true
            visible: panel.player !== null && panel.player.loaded
            app: panel.app
            queueShown: panel.model ? panel.model.queueShown : true
            onQueueToggled: panel.model.toggleQueue()
        }
    }
}
