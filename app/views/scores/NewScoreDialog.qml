import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A new empty score: its descriptive fields, key, time and number of voices, and optionally the song it belongs
// to, whose title, number and author can fill the fields left empty. "Créer" (or Enter in a text field) adds the
// score and opens the editor on it; "Annuler", Escape or a click outside leave the score list as it was.
SorelDialog {
    id: dialog
    objectName: "newScoreDialog"
    property var app
    readonly property var dialogs: app ? app.scoreDialogs() : null
    // The dialog's state, started afresh each time it opens.
    readonly property var form: dialogs ? dialogs.newScoreForm(dialog) : null
    width: 460 + leftPadding + rightPadding
    title: tr("Nouvelle partition")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function tr(text) { return dialog.app ? dialog.app.tr(text, dialog.app.textRevision) : text }
    function create() {
        dialog.form.create()
        dialog.accept()
    }

    onAboutToShow: {
        dialog.form.reset()
        body.active = true
    }
    onOpened: body.item.focusTitle()
    onClosed: body.active = false

    contentItem: ScrollView {
        id: scroller
        implicitWidth: 460
        implicitHeight: Math.min(body.implicitHeight, 620)
        contentWidth: availableWidth
        clip: true
        Loader {
            id: body
            width: scroller.availableWidth
            active: false
            sourceComponent: ColumnLayout {
                spacing: 12
                function focusTitle() { titleField.forceActiveFocus() }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ColumnLayout {
                        Layout.preferredWidth: 90
                        Layout.maximumWidth: 90
                        spacing: 4
                        FieldLabel { text: dialog.tr("N°") }
                        TextField {
                            objectName: "newScoreNumber"
                            Layout.fillWidth: true
                            placeholderText: "45"
                            Accessible.name: dialog.tr("N°")
                            text: dialog.form.number
                            onTextEdited: dialog.form.number = text
                            onAccepted: dialog.create()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        FieldLabel { text: dialog.tr("Titre") }
                        TextField {
                            id: titleField
                            objectName: "newScoreTitle"
                            Layout.fillWidth: true
                            Accessible.name: dialog.tr("Titre")
                            text: dialog.form.title
                            onTextEdited: dialog.form.title = text
                            onAccepted: dialog.create()
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    FieldLabel { text: dialog.tr("Auteur, compositeur") }
                    TextField {
                        objectName: "newScoreAuthor"
                        Layout.fillWidth: true
                        Accessible.name: dialog.tr("Auteur, compositeur")
                        text: dialog.form.author
                        onTextEdited: dialog.form.author = text
                        onAccepted: dialog.create()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 4
                        FieldLabel { text: dialog.tr("Do =") }
                        PlainComboBox {
                            objectName: "newScoreKey"
                            Layout.fillWidth: true
                            model: dialog.dialogs.keys.map(k => k.text)
                            currentIndex: dialog.dialogs.keys.findIndex(k => k.value === dialog.form.key)
                            onActivated: (index) => dialog.form.key = dialog.dialogs.keys[index].value
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 4
                        FieldLabel { text: dialog.tr("Mesure") }
                        PlainComboBox {
                            objectName: "newScoreTime"
                            Layout.fillWidth: true
                            model: dialog.dialogs.times
                            currentIndex: dialog.dialogs.times.indexOf(dialog.form.time)
                            onActivated: (index) => dialog.form.time = dialog.dialogs.times[index]
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 4
                        FieldLabel { text: dialog.tr("Voix") }
                        PlainComboBox {
                            objectName: "newScoreVoices"
                            Layout.fillWidth: true
                            model: [1, 2, 3, 4, 5, 6, 7, 8]
                            currentIndex: dialog.form.voices - 1
                            onActivated: (index) => dialog.form.voices = index + 1
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ScoreChoiceField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        app: dialog.app
                        label: "Langue"
                        value: dialog.form.language
                        choices: dialog.dialogs.languages
                        onChosen: (value) => dialog.form.language = value
                    }
                    ScoreChoiceField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        app: dialog.app
                        label: "Type de cantique"
                        value: dialog.form.hymnType
                        choices: dialog.dialogs.hymnTypes
                        onChosen: (value) => dialog.form.hymnType = value
                    }
                }
                ScoreThemesField {
                    Layout.fillWidth: true
                    app: dialog.app
                    themes: dialog.form.themes
                    suggestions: dialog.dialogs.knownThemes()
                    onEdited: (themes) => dialog.form.themes = themes
                }
                ScoreSongLinkField {
                    Layout.fillWidth: true
                    app: dialog.app
                    songbook: ""
                    songGuid: ""
                    onChange: (songbook, songGuid) => dialog.form.setLink(songbook, songGuid)
                    onPick: (song) => dialog.form.songPicked(song)
                }
                Button {
                    id: takeSong
                    objectName: "reprendre-chant"
                    Layout.alignment: Qt.AlignLeft
                    visible: dialog.form.pending
                    flat: true
                    text: dialog.tr("Reprendre le titre, le numéro et l'auteur du cantique")
                    contentItem: Row {
                        spacing: 6
                        GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: Glyphs.arrowClockwise; size: 14; color: Theme.accent }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: takeSong.text
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                    onClicked: dialog.form.takePending()
                }
            }
        }
    }
    component FieldLabel: Label {
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }

    // "Annuler" first, the action last.
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        PrimaryButton {
            objectName: "newScoreCreate"
            text: dialog.tr("Créer")
            onClicked: dialog.create()
        }
        Button {
            objectName: "newScoreCancel"
            flat: true
            text: dialog.tr("Annuler")
            onClicked: dialog.reject()
        }
    }
}
