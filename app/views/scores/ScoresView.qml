import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The scores page. Its header holds the switch between the profile's own scores ("Mes partitions") and the
// catalogue's, and the page shows the catalogue's grid of scores itself while that side is chosen. The list of
// the profile's scores comes with the score editor: until then that side keeps the page's note.
Item {
    id: view
    objectName: "scoresView"
    property var app
    property string note
    readonly property var catalogue: app ? app.newCatalogue("score", view) : null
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
            Button {
                objectName: "newScore"
                anchors { top: parent.top; right: parent.right; rightMargin: 32 }
                highlighted: true
                text: view.t("Nouvelle partition")
                onClicked: newScoreDialog.open()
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
}
