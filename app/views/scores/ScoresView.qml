import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The scores page. Its header holds the switch between the profile's own scores ("Mes partitions") and the
// catalogue's, and the page shows the catalogue's grid of scores itself while that side is chosen. The list of
// the profile's scores comes with the score editor: until then that side keeps the page's note, under the buttons
// that import a score from a file and create a new one.
Item {
    id: view
    objectName: "scoresView"
    property var app
    property string note
    readonly property var catalogue: app ? app.newCatalogue("score", view) : null
    // "Importer…": the file chooser behind its waiting dialog, then the import dialog.
    readonly property var importer: app ? app.scoreDialogs().newScoreImport(view) : null
    function t(text) { return view.app.tr(text, view.app.textRevision) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            title: view.t("Partitions solfa")
        }
        ContentSourceSwitch {
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: 32
            Layout.bottomMargin: 8
            app: view.app
            catalogue: view.catalogue
            localLabel: "Mes partitions"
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
            visible: !view.catalogue.catalogueShown
            Row {
                anchors { top: parent.top; right: parent.right; rightMargin: 32 }
                spacing: 8
                Button {
                    objectName: "importScore"
                    text: view.t("Importer…")
                    enabled: view.importer && !view.importer.running
                    onClicked: view.importer.start()
                }
                Button {
                    objectName: "newScore"
                    highlighted: true
                    text: view.t("Nouvelle partition")
                    onClicked: newScoreDialog.open()
                }
            }
            Text {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 64)
                text: view.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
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
    FileDialog {
        id: importChooser
        objectName: "scoreImportChooser"
        fileMode: FileDialog.OpenFile
        nameFilters: view.importer ? view.importer.nameFilters() : []
        onAccepted: view.importer.toolkitPicked(selectedFile)
        onRejected: view.importer.toolkitPicked("")
    }
    Connections {
        target: view.importer
        function onToolkitPickerAsked(folder, title) {
            importChooser.title = title
            if (folder !== "")
                importChooser.currentFolder = "file://" + folder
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
