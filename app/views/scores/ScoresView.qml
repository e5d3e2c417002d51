import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The scores page. Its header holds the switch between the profile's own scores ("Mes partitions") and the
// catalogue's, and the page shows the catalogue's grid of scores itself while that side is chosen. The profile's
// side lists the active scores or the trash: the filter panel beside the results, or an empty state when the side
// holds no score. The list's state is the page model's ("scores" of the page table).
Item {
    id: view
    objectName: "scoresView"
    property var app
    readonly property var catalogue: app ? app.newCatalogue("score", view) : null
    readonly property var page: app ? app.openPage("scores") : null
    readonly property bool own: !view.catalogue || !view.catalogue.catalogueShown
    // "Importer…": the file chooser behind its waiting dialog, then the import dialog.
    readonly property var importer: app ? app.scoreDialogs().newScoreImport(view) : null
    function t(text) { return view.app.tr(text, view.app.textRevision) }
    Component.onDestruction: if (view.app) view.app.closePage(view.page)

    component ViewSide: Button {
        id: side
        property bool chosen: false
        checkable: false
        topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
        topPadding: 6; bottomPadding: 6; leftPadding: 14; rightPadding: 14
        contentItem: Text {
            text: side.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: side.chosen ? 600 : 400
            color: side.chosen ? Theme.accent : Theme.text
        }
        background: Rectangle {
            implicitHeight: 32
            color: side.chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                               : side.hovered ? Theme.surface : "transparent"
            border.width: 1
            border.color: side.chosen ? Theme.accent : Theme.border
            radius: 8
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            title: view.t("Partitions solfa")
            Row {
                objectName: "scoresViewSwitch"
                visible: view.own && view.page && view.page.loaded
                spacing: 0
                ViewSide {
                    objectName: "activeSide"
                    text: view.t("Actives")
                    chosen: view.page && !view.page.trash
                    onClicked: view.page.setTrash(false)
                }
                ViewSide {
                    objectName: "trashSide"
                    text: view.t("Corbeille")
                    chosen: view.page && view.page.trash
                    onClicked: view.page.setTrash(true)
                }
            }
            Item { width: 16; height: 1; visible: view.own }
            Button {
                id: emptyTrashButton
                objectName: "emptyTrash"
                visible: view.own && view.page && view.page.canEmptyTrash
                flat: true
                text: view.t("Vider la corbeille")
                contentItem: Row {
                    spacing: 6
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Glyphs.trash
                        size: 16
                        color: Theme.error
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: emptyTrashButton.text
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.text
                    }
                }
                onClicked: view.page.emptyTrash()
            }
            Row {
                visible: view.own && view.page && view.page.loaded && !view.page.trash
                spacing: 10
                Button {
                    objectName: "importScore"
                    text: view.t("Importer…")
                    enabled: view.importer && !view.importer.running
                    onClicked: view.importer.start()
                }
                PrimaryButton {
                    objectName: "newScore"
                    text: view.t("Nouvelle partition")
                    onClicked: newScoreDialog.open()
                }
            }
        }
        ContentSourceSwitch {
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: 32
            Layout.bottomMargin: 8
            app: view.app
            catalogue: view.catalogue
            localLabel: "Mes partitions"
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
        Loader {
            objectName: "scoresCatalogue"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            active: view.catalogue.catalogueShown
            visible: active
            sourceComponent: CatalogueGrid { app: view.app; catalogue: view.catalogue }
        }
        Item {
            objectName: "myScores"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: view.own
            readonly property string body: view.page ? view.page.body : "blank"
            RowLayout {
                anchors.fill: parent
                spacing: 0
                visible: parent.body === "list" || parent.body === "noResult"
                ScoreFilterPanel {
                    Layout.preferredWidth: 280
                    Layout.fillHeight: true
                    app: view.app
                    page: view.page
                }
                Rectangle {
                    Layout.fillHeight: true
                    implicitWidth: 1
                    color: Theme.border
                }
                ResultsPane {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    app: view.app
                    page: view.page
                    onMenuAsked: (scoreId, item, x, y) => tileMenu.ask(scoreId, item, x, y)
                }
            }
            // Nothing in the view's pool: the trash is empty, or there is no score yet.
            Column {
                objectName: "emptyRepertoire"
                visible: parent.body === "empty"
                anchors.centerIn: parent
                width: Math.min(520, parent.width)
                spacing: 14
                EmptyState {
                    width: parent.width
                    glyph: view.page && view.page.trash ? Glyphs.trash : Glyphs.musicNotes
                    title: view.page && view.page.trash ? view.t("Corbeille vide") : view.t("Aucune partition")
                    message: view.page && view.page.trash ? "" : view.t("Saisissez un cantique en tonic sol-fa, ou importez-le : un PDF ou un document Word en solfa est réécrit tel quel ; une partition sur portée (PDF, image, MusicXML) est transcrite en solfa.")
                }
                Flow {
                    visible: view.page && !view.page.trash
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, emptyImport.implicitWidth + emptyNew.implicitWidth + 10)
                    spacing: 10
                    Button {
                        id: emptyImport
                        objectName: "emptyImportScore"
                        text: view.t("Importer…")
                        enabled: view.importer && !view.importer.running
                        onClicked: view.importer.start()
                    }
                    PrimaryButton {
                        id: emptyNew
                        objectName: "emptyNewScore"
                        text: view.t("Nouvelle partition")
                        onClicked: newScoreDialog.open()
                    }
                }
            }
        }
    }
    ScoreTileMenu {
        id: tileMenu
        app: view.app
        page: view.page
    }
    NewScoreDialog {
        id: newScoreDialog
        app: view.app
    }

    // In front of the file chooser while it is up; "Annuler" drops whatever it answers later.
    SorelDialog {
        id: pickerWait
        objectName: "scoreImportWaiting"
        width: 420
        closePolicy: Popup.NoAutoClose
        visible: view.importer ? view.importer.waiting.shown : false
        contentItem: RowLayout {
            spacing: 12
            BusyIndicator { implicitWidth: 24; implicitHeight: 24; running: pickerWait.visible }
            Label {
                Layout.fillWidth: true
                text: view.t("Choisissez la partition dans la fenêtre de choix de fichier…")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
            }
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            padding: 12
            Button {
                objectName: "scoreImportWaitingCancel"
                flat: true
                text: view.t("Annuler")
                onClicked: view.importer.waiting.cancel()
            }
        }
    }
    // The toolkit's own chooser, on a desktop without the file-chooser portal.
    SorelFileDialog {
        id: importChooser
        objectName: "scoreImportChooser"
        kind: "partition"
        folders: view.app.importFolders
        nameFilters: view.importer ? view.importer.nameFilters() : []
        onAccepted: view.importer.toolkitPicked(selectedFile)
        onRejected: view.importer.toolkitPicked("")
    }
    Connections {
        target: view.importer
        function onToolkitPickerAsked(folder, title) {
            importChooser.title = title
            if (folder !== "")
                importChooser.currentFolder = folder
            importChooser.open()
        }
    }
    Loader {
        objectName: "scoreImport"
        active: view.importer !== null && view.importer.dialog !== null
        sourceComponent: ScoreImportDialog {
            app: view.app
            model: view.importer.dialog
            Component.onCompleted: open()
        }
    }
}
