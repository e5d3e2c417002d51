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
    property var model: app ? app.openPage("audioPanel") : null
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
                    model: panel.model ? panel.model.playlists : []
                    header: Column {
                        width: ListView.view.width
                        SidebarRow {
                            objectName: "sourceAll"
                            width: parent.width
                            title: panel.t("Tous les audios")
                            selected: panel.model !== null && panel.model.sourceId === ""
                            trailing: Component {
                                Text {
                                    textFormat: Text.PlainText
                                    text: panel.model ? String(panel.model.audioCount) : ""
                                    font.pixelSize: 12
                                    color: Theme.muted
                                }
                            }
                            onTapped: panel.model.chooseSource("")
                        }
                        Item {
                            width: parent.width
                            height: 40
                            GroupLabel {
                                anchors { left: parent.left; right: newPlaylist.left; verticalCenter: parent.verticalCenter }
                                leftPadding: 12
                                topPadding: 0
                                bottomPadding: 0
                                text: panel.t("Listes de lecture")
                            }
                            ToolButton {
                                id: newPlaylist
                                objectName: "newPlaylist"
                                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                text: "+"
                                ToolTip.visible: hovered
                                ToolTip.text: panel.t("Nouvelle liste de lecture")
                                onClicked: panel.askNewPlaylist()
                            }
                        }
                        Text {
                            objectName: "noPlaylist"
                            width: parent.width
                            visible: panel.model !== null && panel.model.playlists.length === 0
                            leftPadding: 12
                            rightPadding: 12
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font.pixelSize: 12
                            color: Theme.muted
                            text: panel.t("Aucune liste. Créez-en une avec « + », puis ajoutez des audios avec le bouton ⋯ de chaque morceau.")
                        }
                    }
                    // The menu button stands over the row (whose tap covers it), in the room its trailing space keeps.
                    delegate: Item {
                        id: playlistRow
                        required property var modelData
                        required property int index
                        objectName: "playlist_" + index
                        width: ListView.view.width
                        height: playlistSource.implicitHeight
                        SidebarRow {
                            id: playlistSource
                            anchors.fill: parent
                            title: playlistRow.modelData.name
                            subtitle: panel.app.tr("{n} audio(s)", panel.app.textRevision, { n: playlistRow.modelData.count })
                            selected: playlistRow.modelData.selected
                            leading: Component {
                                GlyphIcon { glyph: Glyphs.playlist; size: 16; color: playlistRow.modelData.selected ? Theme.accent : Theme.muted }
                            }
                            trailing: Component { Item { implicitWidth: 28 } }
                            onTapped: panel.model.chooseSource(playlistRow.modelData.id)
                        }
                        ToolButton {
                            id: playlistMenuButton
                            objectName: "playlistMenuButton"
                            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                            width: 32
                            text: "⋯"
                            ToolTip.visible: hovered
                            ToolTip.text: panel.t("Liste de lecture")
                            onClicked: panel.openPlaylistMenu(playlistRow.modelData.id, playlistRow.modelData.name, playlistMenuButton)
                        }
                    }
                }
            }
            Flickable {
                id: chips
                objectName: "audioSourceChips"
                visible: !body.wide
                height: visible ? 40 : 0
                anchors { left: parent.left; right: parent.right; top: parent.top }
                contentWidth: chipRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: chipRow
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
                    ToolButton {
                        objectName: "newPlaylistChip"
                        text: "+"
                        ToolTip.visible: hovered
                        ToolTip.text: panel.t("Nouvelle liste de lecture")
                        onClicked: panel.askNewPlaylist()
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
                        ToolButton {
                            id: bulkAddButton
                            objectName: "bulkAdd"
                            visible: panel.model !== null && panel.model.bulkAdd
                            text: "+"
                            ToolTip.visible: hovered
                            ToolTip.text: panel.t("Ajouter les audios affichés à une liste")
                            onClicked: bulkAddMenu.popup(bulkAddButton, 0, bulkAddButton.height)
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
                        readonly property bool reorderable: panel.model !== null && panel.model.reorderable
                        delegate: Rectangle {
                            id: trackRow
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
                                ToolButton {
                                    id: trackMenuButton
                                    objectName: "trackMenuButton"
                                    text: "⋯"
                                    ToolTip.visible: hovered
                                    ToolTip.text: panel.t("Plus")
                                    onClicked: panel.openTrackMenu(modelData.path, trackMenuButton)
                                }
                                Text {
                                    objectName: "dragHandle"
                                    visible: trackList.reorderable
                                    textFormat: Text.PlainText
                                    text: "⠿"
                                    font.pixelSize: 18
                                    color: Theme.muted
                                    DragHandler {
                                        id: rowDrag
                                        target: null
                                        xAxis.enabled: false
                                        onActiveChanged: if (!active) {
                                            const to = Math.max(0, Math.min(trackList.count - 1,
                                                                             index + Math.round(translation.y / trackRow.height)))
                                            if (to !== index)
                                                panel.model.moveRow(index, to)
                                        }
                                    }
                                }
                            }
                            z: rowDrag.active ? 1 : 0
                            transform: Translate { y: rowDrag.active ? rowDrag.translation.y : 0 }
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

    function askNewPlaylist() {
        nameDialog.ask("Nouvelle liste de lecture", "", (name) => panel.model.createPlaylist(name))
    }
    function openPlaylistMenu(id, name, button) {
        playlistMenu.playlistId = id
        playlistMenu.playlistName = name
        playlistMenu.popup(button, 0, button.height)
    }
    function openTrackMenu(path, button) {
        trackMenu.path = path
        trackMenu.popup(button, 0, button.height)
    }

    PlaylistNameDialog { id: nameDialog; app: panel.app }
    SorelMenu {
        id: playlistMenu
        objectName: "playlistMenu"
        property string playlistId
        property string playlistName
        SorelMenuItem {
            objectName: "playlistPlay"
            text: panel.t("Lire la liste")
            onTriggered: panel.model.playPlaylist(playlistMenu.playlistId)
        }
        SorelMenuItem {
            objectName: "playlistRename"
            text: panel.t("Renommer…")
            onTriggered: {
                const id = playlistMenu.playlistId
                nameDialog.ask("Renommer la liste", playlistMenu.playlistName, (name) => panel.model.renamePlaylist(id, name))
            }
        }
        SorelMenuItem {
            objectName: "playlistDelete"
            text: panel.t("Supprimer…")
            onTriggered: {
                deleteDialog.playlistId = playlistMenu.playlistId
                deleteText.text = panel.model.deletionText(playlistMenu.playlistId)
                deleteDialog.open()
            }
        }
    }
    SorelMenu {
        id: trackMenu
        objectName: "trackMenu"
        property string path
        Instantiator {
            model: panel.model ? panel.model.addTargets : []
            onObjectAdded: (index, object) => trackMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => trackMenu.removeItem(object)
            SorelMenuItem {
                required property var modelData
                objectName: "trackAddTo:" + modelData.name
                text: panel.app.tr("Ajouter à « {nom} »", panel.app.textRevision, { nom: modelData.name })
                onTriggered: panel.app.snack(panel.model.addTrack(modelData.id, trackMenu.path))
            }
        }
        SorelMenuItem {
            objectName: "trackNewPlaylist"
            text: panel.t("Nouvelle liste avec ce morceau…")
            onTriggered: {
                const path = trackMenu.path
                nameDialog.ask("Nouvelle liste de lecture", "", (name) => panel.model.createPlaylistWith(name, path))
            }
        }
        SorelMenuItem {
            objectName: "trackRemoveFromPlaylist"
            visible: panel.model !== null && panel.model.sourceId !== ""
            height: visible ? implicitHeight : 0
            text: panel.t("Retirer de la liste")
            onTriggered: panel.model.removeFromPlaylist(trackMenu.path)
        }
        SorelMenuItem { divider: true }
        SorelMenuItem {
            objectName: "trackRemoveFromLibrary"
            text: panel.t("Retirer de la médiathèque")
            onTriggered: panel.model.removeFromLibrary(trackMenu.path)
        }
    }
    SorelMenu {
        id: bulkAddMenu
        objectName: "bulkAddMenu"
        Instantiator {
            model: panel.model ? panel.model.playlists : []
            onObjectAdded: (index, object) => bulkAddMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => bulkAddMenu.removeItem(object)
            SorelMenuItem {
                required property var modelData
                objectName: "bulkAddTo:" + modelData.name
                text: panel.app.tr("Ajouter à « {nom} »", panel.app.textRevision, { nom: modelData.name })
                onTriggered: panel.model.addShown(modelData.id)
            }
        }
    }
    SorelDialog {
        id: deleteDialog
        objectName: "playlistDeleteDialog"
        property string playlistId
        modal: true
        anchors.centerIn: Overlay.overlay
        title: panel.t("Supprimer la liste ?")
        ColumnLayout {
            anchors.fill: parent
            Label { id: deleteText; wrapMode: Text.WordWrap; textFormat: Text.PlainText; Layout.maximumWidth: 380 }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { flat: true; text: panel.t("Annuler"); onClicked: deleteDialog.close() }
                PrimaryButton {
                    objectName: "playlistDeleteYes"
                    text: panel.t("Supprimer")
                    onClicked: {
                        deleteDialog.close()
                        panel.model.deletePlaylist(deleteDialog.playlistId)
                    }
                }
            }
        }
    }
}
