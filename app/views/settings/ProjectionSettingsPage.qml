import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The projection page of the settings: access to the output setup, the return window, NDI reception,
// annotations on screen, the background and the transitions, beside a live preview of the main output.
Item {
    id: page
    objectName: "projectionSettingsPage"
    property var app
    readonly property var model: app.openPage("projectionSettings")
    readonly property bool wide: width >= 760
    readonly property real previewWidth: wide ? Math.max(300, Math.min(440, 0.42 * width)) : Math.min(440, width)
    function t(text, values) { return page.app.tr(text, page.app.textRevision, values || {}) }
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: page.width
        spacing: 16
        Text {
            textFormat: Text.PlainText
            text: page.t("Projection")
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        GridLayout {
            Layout.fillWidth: true
            columns: page.wide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 16
            flow: GridLayout.LeftToRight
            layoutDirection: Qt.LeftToRight

            // On a narrow page the preview comes first, between the title and the list.
            ColumnLayout {
                id: list
                Layout.row: page.wide ? 0 : 1
                Layout.column: 0
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 12

                SectionTitle { text: page.t("Écran de sortie") }
                SettingsSection {
                    Layout.fillWidth: true
                    ProjectionSettingRow {
                        objectName: "outputsRow"
                        title: page.t("Écrans de sortie")
                        explanation: page.model.outputsText
                        Button { objectName: "configureScreens"; text: page.t("Configurer…"); onClicked: page.model.openScreens() }
                    }
                    ProjectionSettingRow {
                        title: page.t("Fenêtre « Retour projection »")
                        explanation: page.t("Affiche ou masque l'écran retour (aperçu de ce qui est projeté) dans la fenêtre principale ; la projection continue même masqué. Le bouton ⊗ du retour le masque aussi.")
                        SorelSwitch { objectName: "returnWindowSwitch"; checked: page.model.showReturnWindow
                                 onToggled: page.model.setShowReturnWindow(checked) }
                    }
                }

                SectionTitle { text: page.t("Réception NDI") }
                Loader {
                    Layout.fillWidth: true
                    active: page.model.ndiReception !== null
                    sourceComponent: NdiReceiveSection { app: page.app; model: page.model.ndiReception }
                }

                SectionTitle { text: page.t("Annotations") }
                SettingsSection {
                    Layout.fillWidth: true
                    ProjectionSettingRow {
                        title: page.t("Afficher les surlignages à l'écran")
                        SorelSwitch { objectName: "annotationsSwitch"; checked: page.model.showAnnotations
                                 onToggled: page.model.setShowAnnotations(checked) }
                    }
                }

                SectionTitle { text: page.t("Textes et chants") }
                SettingsSection {
                    Layout.fillWidth: true
                    ProjectionSettingRow {
                        title: page.t("Superposer les textes")
                        explanation: page.t("Le texte d'une page s'ajoute à ceux des autres pages au lieu de les remplacer")
                        SorelSwitch { objectName: "stackTextLayersSwitch"; checked: page.model.stackTextLayers
                                 onToggled: page.model.setStackTextLayers(checked) }
                    }
                    ProjectionSettingRow {
                        title: page.t("Chants : garder les lignes")
                        explanation: page.t("Chaque ligne d'un chant reste sur une ligne, à une même taille pour tout le chant")
                        SorelSwitch { objectName: "songKeepLinesSwitch"; checked: page.model.songKeepLines
                                 onToggled: page.model.setSongKeepLines(checked) }
                    }
                    ProjectionSettingRow {
                        title: page.t("Typographie française")
                        explanation: page.t("Espaces insécables avant ; : ! ? et dans « », apostrophe typographique")
                        SorelSwitch { objectName: "frenchTypographySwitch"; checked: page.model.frenchTypography
                                 onToggled: page.model.setFrenchTypography(checked) }
                    }
                }

                SectionTitle { text: page.t("Fond d'écran") }
                SettingsSection {
                    Layout.fillWidth: true
                    ProjectionSettingRow {
                        objectName: "backgroundRow"
                        title: page.t("Fond, couleurs, assombrir")
                        explanation: page.model.backgroundText
                        Button { objectName: "chooseFromLibrary"; text: page.t("Choisir dans la Médiathèque"); onClicked: page.model.openBackgrounds() }
                    }
                }

                SectionTitle { text: page.t("Transitions") }
                SettingsSection {
                    Layout.fillWidth: true
                    TransitionSettings {
                        x: 16
                        width: parent.width - 32
                        model: page.model
                        page: page
                    }
                    Item { width: 1; height: 12 }
                }
                Button {
                    objectName: "resetProjection"
                    text: page.t("Rétablir les réglages par défaut")
                    flat: true
                    onClicked: page.model.reset()
                }
            }

            ColumnLayout {
                Layout.row: 0
                Layout.column: page.wide ? 1 : 0
                Layout.preferredWidth: page.previewWidth
                Layout.maximumWidth: page.previewWidth
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Rectangle {
                    Layout.preferredWidth: page.previewWidth
                    Layout.preferredHeight: page.previewWidth * 9 / 16
                    color: "black"
                    clip: true
                    ProjectionScreen {
                        objectName: "mainPreview"
                        anchors.fill: parent
                        inputs: page.model.preview
                        animate: true
                        playVideo: false
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: page.t("Aperçu de l'écran principal (ses calques et ses modèles).")
                    color: Theme.muted
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    component SectionTitle: Text {
        Layout.topMargin: 4
        color: Theme.muted
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
}
