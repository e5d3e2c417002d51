import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The properties panel of the editor: with no element chosen, the template's name, its two flags and the help
// on keys; with elements chosen, their own panel (with the banner of what fills a single one).
Item {
    id: panel
    objectName: "templateProperties"
    property var app
    property var editorModel: null
    property var model: null
    function t(text) { return panel.app.tr(text, panel.app.textRevision) }
    // The motion preview of the edited template is asked for.
    signal previewAsked()
    readonly property var shown: panel.model ? panel.model.template : ({})
    // See ElementProperties.choosing.
    readonly property bool choosing: elementProperties.choosing

    onEditorModelChanged: if (editorModel && !model) model = app.openPage("templateProperties", [editorModel])
    Component.onDestruction: if (model) app.closePage(model)

    ElementProperties {
        id: elementProperties
        anchors.fill: parent
        app: panel.app
        editorModel: panel.editorModel
        banner: panel.model ? panel.model.banner : ({})
        onPreviewAsked: panel.previewAsked()
    }

    Flickable {
        anchors.fill: parent
        visible: !!panel.shown.shown
        contentHeight: column.implicitHeight + 24
        clip: true
        ColumnLayout {
            id: column
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            Text {
                text: panel.t("Modèle")
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
            }
            TextField {
                id: nameField
                objectName: "templateNameField"
                Layout.fillWidth: true
                placeholderText: panel.t("Nom")
                // A new template shows its own name; typing does not replace what is being typed.
                property string forId: panel.shown.id || ""
                onForIdChanged: text = panel.shown.name || ""
                Component.onCompleted: text = panel.shown.name || ""
                onTextEdited: panel.model.setName(text)
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: panel.t("Le modèle n'est lié à aucune catégorie : chaque zone de texte est libre, ou liée à un nom logique (« cantiques.titre », « bible.reference »…). Chaque écran choisit le modèle de chaque calque (Configuration des écrans › Calques).")
            }
            SorelSwitch {
                objectName: "backgroundSwitch"
                Layout.fillWidth: true
                checked: !!panel.shown.background
                text: panel.t("Aperçu sur le fond de la projection")
                onToggled: panel.model.setBackground(checked)
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: panel.t("Sinon sur un damier (éditeur seulement : le fond de l'écran vient du look)")
            }
            SorelSwitch {
                objectName: "alwaysVisibleSwitch"
                Layout.fillWidth: true
                checked: !!panel.shown.alwaysVisible
                text: panel.t("Toujours affiché")
                onToggled: panel.model.setAlwaysVisible(checked)
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: panel.t("Même sans texte projeté (accueil, intro du culte)")
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: panel.t("Insérer : T texte, R rectangle, O arrondi, E ellipse, G triangle, L triangle rectangle, H losange, P polygone, S étoile, A flèche, D double flèche, U spectre audio.") + "\n"
                      + panel.t("Suppr, Ctrl+D dupliquer, Ctrl+C / Ctrl+V, Ctrl+Maj+C / V le style, flèches (Maj : 10 px), Maj sur un angle : proportions, Ctrl+Z / Ctrl+Y, Ctrl + / − zoom.") + "\n"
                      + panel.t("Maj+clic : choisir plusieurs objets (déplacés, modifiés, supprimés ensemble), Ctrl+A : tous.")
            }
        }
    }
}
