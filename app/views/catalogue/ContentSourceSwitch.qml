import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The two sides of a page's content: the profile's own ("Mes images"...) and the catalogue's, shared by every
// page that shows the same kind.
RowLayout {
    id: sourceSwitch
    property var app
    property var catalogue
    property string localLabel
    objectName: "contentSourceSwitch"
    spacing: 0
    function t(text) { return app.tr(text, app.textRevision) }

    ButtonGroup { id: sides }
    Button {
        objectName: "localSide"
        checkable: true
        checked: !sourceSwitch.catalogue || !sourceSwitch.catalogue.catalogueShown
        ButtonGroup.group: sides
        text: sourceSwitch.t(sourceSwitch.localLabel)
        topInset: 0; bottomInset: 0
        padding: 6
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(false)
    }
    Button {
        objectName: "catalogueSide"
        checkable: true
        checked: !!sourceSwitch.catalogue && sourceSwitch.catalogue.catalogueShown
        ButtonGroup.group: sides
        text: sourceSwitch.t("Catalogue")
        topInset: 0; bottomInset: 0
        padding: 6
        onClicked: if (sourceSwitch.catalogue) sourceSwitch.catalogue.setCatalogueShown(true)
    }
}
