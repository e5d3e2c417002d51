import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The import of one chosen file: "Lecture du document…", then the preview (fields on the left, the score drawn as
// paper on the right), the error panel, or the recognition panel for a staff score without readable notation.
// Everything it shows comes from its `ScoreImportModel`; closing goes through the model, which refuses it while
// the song and the score are being created.
SorelDialog {
    id: dialog
    objectName: "scoreImportDialog"
    property var app
    property var model
    readonly property var dialogs: app ? app.scoreDialogs() : null
    readonly property string state: model ? model.state : "reading"
    closePolicy: model && model.closable ? Popup.CloseOnEscape : Popup.NoAutoClose

    function tr(text, args) { return dialog.app ? dialog.app.tr(text, dialog.app.textRevision, args || ({})) : text }

    onClosed: if (dialog.model && !dialog.model.closed) dialog.model.cancel()
    Connections {
        target: dialog.model
        function onFinished() { dialog.close() }
    }
    // The window's close waits while the song and its score are being created.
    Connections {
        target: dialog.parent ? dialog.parent.Window.window : null
        function onClosing(close) {
            if (dialog.model && dialog.model.importing)
                close.accepted = false
        }
    }

    header: RowLayout {
        spacing: 10
        GlyphIcon { Layout.leftMargin: 20; Layout.topMargin: 16; glyph: Glyphs.musicNotes; size: 18; color: Theme.accent }
        Label {
            objectName: "importTitle"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: dialog.tr("Importer « {fichier} »", {"fichier": dialog.model ? dialog.model.fileName : ""})
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Rectangle {
            objectName: "sourceChip"
            visible: dialog.model && dialog.model.sourceLabel !== ""
            Layout.rightMargin: 20
            Layout.topMargin: 16
            implicitWidth: chipText.implicitWidth + 20
            implicitHeight: chipText.implicitHeight + 8
            radius: height / 2
            color: Theme.accentSoft
            Label {
                id: chipText
                anchors.centerIn: parent
                text: dialog.model ? dialog.model.sourceLabel : ""
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    contentItem: Item {
        implicitWidth: 980
        implicitHeight: 600
        Loader {
            anchors.fill: parent
            sourceComponent: dialog.state === "reading" || dialog.state === "recognising" ? waitingBody
                           : dialog.state === "preview" || dialog.state === "importing" ? previewBody
                           : dialog.state === "failed" ? errorBody : recognitionBody
        }
    }

    component SmallText: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    component FieldLabel: Label {
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }

    Component {
        id: waitingBody
        Item {
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width, 520)
                spacing: 12
                BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: true }
                Label {
                    objectName: "importBusy"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.state === "reading" ? dialog.tr("Lecture du document…")
                                                     : dialog.tr("Reconnaissance de la partition (cela peut prendre une minute)…")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                SmallText {
                    objectName: "importProgress"
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: dialog.model ? dialog.model.progressLine : ""
                }
            }
        }
    }

    Component {
        id: errorBody
        Item {
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width, 620)
                spacing: 12
                GlyphIcon { Layout.alignment: Qt.AlignHCenter; glyph: Glyphs.warning; size: 32; color: Theme.error }
                Label {
                    objectName: "importError"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.model && dialog.model.errorText !== "" ? dialog.model.errorText : dialog.tr("Document illisible.")
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }

    Component {
        id: recognitionBody
        ScrollView {
            id: recognitionScroll
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                width: recognitionScroll.availableWidth
                spacing: 14
                Label {
                    objectName: "recognitionHeading"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.model && dialog.model.imageOnly
                          ? dialog.tr("Ce document ne contient pas de texte : c'est une image (partition scannée ou photo).")
                          : dialog.tr("Ce document est une partition sur portée (solfège), pas du tonic sol-fa.")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pointSize: 15
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.tr("La Sorel la transcrit en tonic sol-fa en deux étapes : la reconnaissance optique de la musique (OCR musical) lit les notes, les rythmes, l'armure et les paroles, puis chaque note est réécrite en solfa d'après la tonalité : Do = tonique majeure de l'armure, une pièce mineure s'écrit en mode de la (la = tonique, comme sur les partitions de chorale), soprano et alto séparés quand ils partagent une portée, ténor et basse une octave plus bas.")
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: programBox.implicitHeight + 28
                    radius: 10
                    color: Theme.surface
                    border.color: Theme.border
                    ColumnLayout {
                        id: programBox
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                        spacing: 10
                        RowLayout {
                            visible: dialog.model && dialog.model.locating
                            spacing: 8
                            BusyIndicator { implicitWidth: 20; implicitHeight: 20; running: parent.visible }
                            Label {
                                text: dialog.tr("Recherche d'Audiveris…")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontFamily
                            }
                        }
                        ColumnLayout {
                            objectName: "programMissing"
                            visible: dialog.model && !dialog.model.locating && dialog.model.program === ""
                            Layout.fillWidth: true
                            spacing: 8
                            Label {
                                text: dialog.tr("OCR musical à installer (une seule fois)")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.fontFamily
                                font.bold: true
                            }
                            SmallText {
                                color: Theme.text
                                font.pixelSize: 13
                                text: dialog.tr("Audiveris est un logiciel libre et gratuit de reconnaissance de partitions. Votre distribution n'en fournit pas de paquet : téléchargez-le depuis la page des versions du projet, installez-le, puis revenez ici.")
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8
                                PrimaryButton {
                                    text: dialog.tr("Télécharger Audiveris")
                                    onClicked: dialog.model.openDownloadPage()
                                }
                                Button {
                                    objectName: "searchProgram"
                                    text: dialog.tr("C'est installé : rechercher")
                                    onClicked: dialog.model.locate()
                                }
                                Button {
                                    text: dialog.tr("Choisir le programme Audiveris…")
                                    onClicked: programDialog.open()
                                }
                            }
                        }
                        ColumnLayout {
                            objectName: "programReady"
                            visible: dialog.model && !dialog.model.locating && dialog.model.program !== ""
                            Layout.fillWidth: true
                            spacing: 6
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Label { text: "✓"; color: "#FF2E8B57"; font.pixelSize: 16; font.bold: true }
                                Label {
                                    Layout.fillWidth: true
                                    text: dialog.tr("OCR musical prêt (Audiveris)")
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.family: Theme.fontFamily
                                    font.bold: true
                                }
                                Button {
                                    flat: true
                                    text: dialog.tr("Changer…")
                                    onClicked: programDialog.open()
                                }
                            }
                            SmallText { objectName: "programPath"; text: dialog.model ? dialog.model.program : "" }
                            PrimaryButton {
                                objectName: "importTranscribe"
                                text: dialog.tr("Transcrire en tonic sol-fa")
                                onClicked: dialog.model.transcribe()
                            }
                        }
                    }
                }
                Label {
                    objectName: "recognitionError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.model ? dialog.model.errorText : ""
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                SmallText {
                    text: dialog.tr("Autre possibilité : ouvrez la partition dans MuseScore (gratuit) ou un autre éditeur, exportez-la en MusicXML (.mxl ou .musicxml) et importez ce fichier ici : la transcription en solfa est alors directe.")
                }
            }
        }
    }

    Component {
        id: previewBody
        RowLayout {
            spacing: 16
            ScrollView {
                id: fieldsScroll
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                ColumnLayout {
                    width: fieldsScroll.availableWidth - 8
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.preferredWidth: 72
                            Layout.maximumWidth: 72
                            spacing: 4
                            FieldLabel { text: dialog.tr("N°") }
                            TextField {
                                objectName: "importNumber"
                                Layout.fillWidth: true
                                text: dialog.model.number
                                onTextEdited: dialog.model.number = text
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            FieldLabel { text: dialog.tr("Titre") }
                            TextField {
                                objectName: "importTitleField"
                                Layout.fillWidth: true
                                text: dialog.model.title
                                onTextEdited: dialog.model.title = text
                            }
                        }
                    }
                    FieldLabel { text: dialog.tr("Auteur / compositeur") }
                    TextField {
                        objectName: "importAuthor"
                        Layout.fillWidth: true
                        text: dialog.model.author
                        onTextEdited: dialog.model.author = text
                    }
                    FieldLabel { text: dialog.tr("Chorale") }
                    TextField {
                        objectName: "importChoir"
                        Layout.fillWidth: true
                        text: dialog.model.choir
                        onTextEdited: dialog.model.choir = text
                    }
                    ScoreChoiceField {
                        Layout.fillWidth: true
                        app: dialog.app
                        label: "Langue"
                        value: dialog.model.language
                        choices: dialog.dialogs.languages
                        onChosen: (value) => dialog.model.language = value
                    }
                    ScoreChoiceField {
                        Layout.fillWidth: true
                        app: dialog.app
                        label: "Type de cantique"
                        value: dialog.model.hymnType
                        choices: dialog.dialogs.hymnTypes
                        onChosen: (value) => dialog.model.hymnType = value
                    }
                    ScoreThemesField {
                        Layout.fillWidth: true
                        app: dialog.app
                        themes: dialog.model.themes
                        suggestions: dialog.dialogs.knownThemes()
                        onEdited: (themes) => dialog.model.themes = themes
                    }
                    FieldLabel { text: dialog.tr("Do =") }
                    PlainComboBox {
                        objectName: "importKey"
                        Layout.fillWidth: true
                        model: dialog.dialogs.keys.map(k => k.text.replace(" (", "  ("))
                        currentIndex: dialog.dialogs.keys.findIndex(k => k.value === dialog.model.key)
                        onActivated: (index) => dialog.model.chooseKey(dialog.dialogs.keys[index].value)
                    }
                    Label {
                        objectName: "keyOrigin"
                        text: dialog.model.keyFound ? dialog.tr("Lu dans le document") : dialog.tr("Non indiqué : choisissez la tonique")
                        textFormat: Text.PlainText
                        color: dialog.model.keyFound ? Theme.muted : "#FFD97706"
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    FieldLabel { text: dialog.tr("Mesure") }
                    PlainComboBox {
                        objectName: "importTime"
                        Layout.fillWidth: true
                        model: dialog.model.times
                        currentIndex: dialog.model.times.indexOf(dialog.model.time)
                        onActivated: (index) => dialog.model.chooseTime(dialog.model.times[index])
                    }
                    Label {
                        objectName: "timeOrigin"
                        text: dialog.model.timeFound ? dialog.tr("Lue dans le document") : dialog.tr("Déduite du nombre de temps")
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "importSummary"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: dialog.model.summary
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.bold: true
                    }
                    Repeater {
                        model: dialog.model.notes
                        RowLayout {
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 6
                            Label { Layout.alignment: Qt.AlignTop; text: "ⓘ"; color: Theme.muted; font.pixelSize: 12 }
                            SmallText { text: parent.modelData }
                        }
                    }
                    Rectangle {
                        objectName: "lyricsPanel"
                        visible: dialog.model.hasLyrics
                        Layout.fillWidth: true
                        implicitHeight: lyrics.implicitHeight + 20
                        radius: 10
                        color: Theme.surface
                        border.color: Theme.border
                        ColumnLayout {
                            id: lyrics
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                            spacing: 6
                            SorelCheckBox {
                                objectName: "extraire-paroles"
                                Layout.fillWidth: true
                                text: dialog.tr("Extraire les paroles dans un recueil de cantiques")
                                checked: dialog.model.extractLyrics
                                onToggled: dialog.model.extractLyrics = checked
                            }
                            SmallText { text: dialog.tr("Un cantique (strophes, refrain) est créé et lié à la partition.") }
                            PlainComboBox {
                                objectName: "recueil-cible"
                                visible: dialog.model.extractLyrics && dialog.model.songbooks.length > 0
                                Layout.fillWidth: true
                                displayText: currentIndex < 0 ? dialog.tr("Recueil") : currentText
                                model: dialog.model.songbooks.map(b => b.name)
                                currentIndex: dialog.model.songbooks.findIndex(b => b.code === dialog.model.targetSongbook)
                                onActivated: (index) => dialog.model.targetSongbook = dialog.model.songbooks[index].code
                            }
                            SmallText {
                                objectName: "noSongbook"
                                visible: dialog.model.extractLyrics && dialog.model.songbooks.length === 0
                                text: dialog.tr("Aucun recueil modifiable : créez ou importez d'abord un recueil personnel dans Cantiques.")
                            }
                        }
                    }
                    Label {
                        objectName: "previewError"
                        Layout.fillWidth: true
                        visible: text !== ""
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: dialog.model.errorText
                        color: Theme.error
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    SmallText { text: dialog.tr("Tout reste modifiable ensuite dans l'éditeur.") }
                }
            }
            // The score as paper, whatever the theme.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "white"
                border.color: "#FFD5D9E0"
                radius: 8
                ScrollView {
                    id: pageScroll
                    anchors.fill: parent
                    anchors.margins: 12
                    contentWidth: availableWidth
                    clip: true
                    Column {
                        width: pageScroll.availableWidth
                        spacing: 12
                        Text {
                            objectName: "importPageTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: dialog.model.pageTitle
                            color: "#FF15181F"
                            font.family: "Literata"
                            font.pointSize: 15
                            font.bold: true
                        }
                        Text {
                            objectName: "importHeadline"
                            textFormat: Text.PlainText
                            text: dialog.model.headline
                            color: "#FF15181F"
                            font.bold: true
                        }
                        Repeater {
                            objectName: "previewSystems"
                            model: dialog.model.systemCount
                            SolfaSystemGrid {
                                id: grid
                                required property int index
                                width: pageScroll.availableWidth
                                height: implicitHeight
                                zoom: 0.8
                                showLabels: true
                                function refresh() { dialog.model.showSystem(grid, grid.index) }
                                Component.onCompleted: refresh()
                                Connections {
                                    target: dialog.model
                                    function onChanged() { grid.refresh() }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Any file may be the program; the model checks that it can be run.
    SorelFileDialog {
        id: programDialog
        objectName: "programDialog"
        title: dialog.tr("Choisir le programme Audiveris")
        kind: "programme"
        nameFilters: [dialog.tr("Tous les fichiers") + " (*)"]
        onAccepted: dialog.model.chooseProgramFile(selectedFile)
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        PrimaryButton {
            objectName: "importAndOpen"
            visible: dialog.state === "preview" || dialog.state === "importing"
            enabled: dialog.model && dialog.model.canImport
            text: dialog.tr("Importer et ouvrir")
            contentItem: Row {
                spacing: 6
                BusyIndicator {
                    visible: dialog.model && dialog.model.importing
                    running: visible
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.tr("Importer et ouvrir")
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
            onClicked: dialog.model.importAndOpen()
        }
        Button {
            objectName: "importCancel"
            flat: true
            enabled: dialog.model && dialog.model.closable
            text: dialog.tr("Annuler")
            onClicked: dialog.model.cancel()
        }
    }
}
