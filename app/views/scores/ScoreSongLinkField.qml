import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The link of a score to a song: what it is linked to (with "Délier"), then the songbook chooser and the song
// search side by side. Choosing a songbook only loads its songs; the link changes when a song is picked
// (`change`, then `pick` with the song) or removed (`change` with two empty texts).
ColumnLayout {
    id: field
    objectName: "scoreSongLinkField"
    property var app
    property string songbook
    property string songGuid
    signal change(string songbook, string songGuid)
    signal pick(var song)

    // Made once, from the link the field was created with.
    property var model: null
    function tr(text, values) { return field.app ? field.app.tr(text, field.app.textRevision, values || {}) : text }
    readonly property string lineText: {
        if (!model || model.status === "none")
            return field.tr("Aucun cantique lié")
        if (model.status === "loading")
            return field.tr("Cantique lié…")
        if (model.status === "missing")
            return field.tr("Cantique lié introuvable")
        return field.tr("Cantique lié : {titre}", { titre: model.linkedSong })
    }

    Component.onCompleted: {
        if (!field.app)
            return
        field.model = field.app.scoreDialogs().newSongLink(field.songbook, field.songGuid, field)
        field.model.changed.connect((code, guid) => field.change(code, guid))
        field.model.picked.connect(song => field.pick(song))
    }

    spacing: 8
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        GlyphIcon {
            glyph: Glyphs.musicNotes
            size: 16
            color: field.model && field.model.songGuid !== "" ? Theme.text : Theme.muted
        }
        Text {
            objectName: "songLinkLine"
            Layout.fillWidth: true
            text: field.lineText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: field.model && field.model.songGuid !== "" ? Theme.text : Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Button {
            objectName: "songLinkUnlink"
            visible: field.model && field.model.songGuid !== ""
            flat: true
            text: field.tr("Délier")
            onClicked: field.model.unlink()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        // Made again from scratch when the number of installed songbooks changes.
        Loader {
            id: chooser
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            readonly property int count: field.model ? field.model.songbookCount : 0
            onCountChanged: { active = false; active = true }
            sourceComponent: ColumnLayout {
                spacing: 4
                Label {
                    text: field.tr("Recueil")
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: 12
                }
                PlainComboBox {
                    objectName: "songLinkSongbook"
                    Layout.fillWidth: true
                    model: field.model ? field.model.songbooks.map(b => b.name) : []
                    currentIndex: field.model ? field.model.currentIndex : -1
                    onActivated: (index) => field.model.chooseSongbook(field.model.songbooks[index].code)
                }
            }
        }
        // Made again, its text cleared, when the loaded songbook or the number of its songs changes.
        Loader {
            id: search
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            readonly property string key: field.model ? field.model.current + "\u0000" + field.model.songCount : ""
            onKeyChanged: { active = false; active = true }
            sourceComponent: ColumnLayout {
                spacing: 4
                Label {
                    text: field.tr("Cantique (numéro ou titre)")
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: 12
                }
                TextField {
                    id: songInput
                    objectName: "songLinkSearch"
                    Layout.fillWidth: true
                    enabled: field.model && field.model.loaded
                    selectByMouse: true
                    property int highlighted: 0
                    // The suggestions stay away from a song just picked until the text is edited again.
                    property bool searching: true
                    readonly property var offered: field.model && field.model.loaded ? field.model.suggestions(text) : []
                    function choose(index) {
                        searching = false
                        field.model.pick(index)
                    }
                    onTextEdited: {
                        highlighted = 0
                        searching = true
                    }
                    Keys.onDownPressed: highlighted = Math.min(highlighted + 1, offered.length - 1)
                    Keys.onUpPressed: highlighted = Math.max(highlighted - 1, 0)
                    onAccepted: {
                        if (offered.length > 0)
                            choose(offered[Math.min(highlighted, offered.length - 1)].index)
                    }
                    Popup {
                        objectName: "songLinkSuggestions"
                        y: songInput.height + 2
                        width: songInput.width
                        padding: 2
                        visible: songInput.activeFocus && songInput.searching && songInput.offered.length > 0
                        closePolicy: Popup.NoAutoClose
                        ListView {
                            implicitHeight: Math.min(contentHeight, 240)
                            width: parent.width
                            clip: true
                            model: songInput.offered
                            delegate: ItemDelegate {
                                required property var modelData
                                required property int index
                                objectName: "songSuggestion:" + index
                                width: ListView.view.width
                                highlighted: index === songInput.highlighted
                                focusPolicy: Qt.NoFocus
                                contentItem: Text {
                                    text: modelData.text
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                onClicked: songInput.choose(modelData.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
