import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The grid's settings in the status bar's menu: the switch, the colour (kept at 40 % opacity), the spacing and
// the subdivisions, typed with either decimal mark; a value out of range shows the value kept.
ColumnLayout {
    id: settings
    objectName: "gridSettings"
    property var app
    property var model
    property var colorDialog
    function t(text) { return settings.app.tr(text, settings.app.textRevision) }

    width: 260
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { text: settings.t("Grille"); color: Theme.text }
            Label { text: settings.t("Les éléments s'y aimantent"); color: Theme.muted; font.pixelSize: 12 }
        }
        SorelSwitch {
            objectName: "gridSwitch"
            checked: !!settings.model.grid.on
            onToggled: settings.model.toggleGrid()
        }
    }
    RowLayout {
        Label { text: settings.t("Couleur"); color: Theme.text; Layout.fillWidth: true }
        Rectangle {
            objectName: "gridColor"
            implicitWidth: 40
            implicitHeight: 22
            radius: 4
            color: settings.model.grid.color
            border.color: Theme.border
            TapHandler {
                onTapped: {
                    const shown = settings.model.grid.color
                    settings.colorDialog.pickColor(Qt.rgba(shown.r, shown.g, shown.b, 1), false,
                                                   (picked) => { if (picked) settings.model.setGridColor(picked) })
                }
            }
        }
    }
    RowLayout {
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            Label { text: settings.t("Espacement"); color: Theme.muted; font.pixelSize: 12 }
            TextField {
                objectName: "gridSpacing"
                Layout.fillWidth: true
                text: String(settings.model.grid.spacing)
                validator: RegularExpressionValidator { regularExpression: /[0-9.,-]*/ }
                onEditingFinished: {
                    settings.model.setGridSpacing(text)
                    text = Qt.binding(() => String(settings.model.grid.spacing))
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Label { text: settings.t("Subdivisions"); color: Theme.muted; font.pixelSize: 12 }
            TextField {
                objectName: "gridSubdivisions"
                Layout.fillWidth: true
                text: String(settings.model.grid.subdivisions)
                validator: RegularExpressionValidator { regularExpression: /[0-9.,-]*/ }
                onEditingFinished: {
                    settings.model.setGridSubdivisions(text)
                    text = Qt.binding(() => String(settings.model.grid.subdivisions))
                }
            }
        }
    }
}
