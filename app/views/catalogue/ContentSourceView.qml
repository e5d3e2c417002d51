import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// A page's content area that follows the content source of its kind: the switch at the top left, then the
// catalogue's grid of the kind, or the page's own content.
Item {
    id: sourceView
    property var app
    property string kind
    property string localLabel
    property Component local
    property real margins: 16
    readonly property var catalogue: app ? app.newCatalogue(kind, sourceView) : null
    objectName: "contentSourceView:" + kind

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ContentSourceSwitch {
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: sourceView.margins
            Layout.topMargin: sourceView.margins
            Layout.bottomMargin: 8
            app: sourceView.app
            catalogue: sourceView.catalogue
            localLabel: sourceView.localLabel
        }
        Loader {
            objectName: "contentSourceBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: sourceView.catalogue && sourceView.catalogue.catalogueShown ? grid : sourceView.local
        }
    }
    Component {
        id: grid
        CatalogueGrid { app: sourceView.app; catalogue: sourceView.catalogue }
    }
}
