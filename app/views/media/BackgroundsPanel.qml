import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import LaSorel
import LaSorel.Ui

// The "Fonds d'écran" section: the preview of the example quotation over the current background, the models,
// the plain colours, the catalogue's backgrounds, the library's images and videos or an image file, and the two
// darkening sliders. Every choice changes the projection settings at once, and only them.
Item {
    id: panel
    objectName: "backgroundsPanel"
    property var app
    property var model
    signal imagesAsked()
    signal videosAsked()
    signal imageFileAsked()
    function t(text) { return panel.app.tr(text, panel.app.textRevision) }

    component SectionTitle: Text {
        Layout.topMargin: 18
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: 600
        color: Theme.text
    }
    component Note: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.muted
    }
    component DarkeningRow: RowLayout {
        id: darkening
        property string title
        property string caption
        property real value
        property string sliderName
        signal moved(real value)
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.preferredWidth: 220
            Layout.maximumWidth: 220
            spacing: 2
            Text {
                text: darkening.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.text
            }
            Text {
                objectName: darkening.sliderName + "Caption"
                Layout.fillWidth: true
                text: darkening.caption
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.muted
            }
        }
        SorelSlider {
            objectName: darkening.sliderName
            Layout.fillWidth: true
            Layout.maximumWidth: 320
            from: 0
            to: 80
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: darkening.value
            onMoved: darkening.moved(value)
        }
        Text {
            Layout.preferredWidth: 44
            text: Math.round(darkening.value) + " %"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.text
        }
    }

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 48
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 8
            Text {
                text: panel.t("Fonds d'écran")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: 600
                color: Theme.text
            }
            Note { text: panel.t("Fond de l'écran de projection (deuxième écran et retour projection). Un clic l'applique tout de suite.") }
            Rectangle {
                objectName: "backgroundsPreview"
                Layout.topMargin: 8
                Layout.preferredWidth: Math.min(460, column.width)
                Layout.preferredHeight: Layout.preferredWidth * 9 / 16
                color: "black"
                border.color: Theme.border
                clip: true
                Checkerboard {
                    objectName: "previewCheckerboard"
                    anchors.fill: parent
                    paints: panel.model.checkerboard
                }
                ProjectionScreen {
                    objectName: "previewScreen"
                    anchors.fill: parent
                    inputs: panel.model.preview
                    animate: false
                    playVideo: false
                }
            }

            SectionTitle { text: panel.t("Modèles") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: panel.model.models
                    BackgroundTile {
                        required property var modelData
                        objectName: "model:" + modelData.key
                        label: modelData.label
                        selected: modelData.selected
                        face: Component {
                            // From the top-left corner to the bottom-right one, as the outputs draw it.
                            Shape {
                                id: shape
                                ShapePath {
                                    strokeWidth: -1
                                    fillGradient: LinearGradient {
                                        x1: 0; y1: 0; x2: shape.width; y2: shape.height
                                        GradientStop { position: 0; color: modelData.colors[0] }
                                        GradientStop { position: 0.5; color: modelData.colors[1] }
                                        GradientStop { position: 1; color: modelData.colors[2] }
                                    }
                                    PathLine { x: shape.width; y: 0 }
                                    PathLine { x: shape.width; y: shape.height }
                                    PathLine { x: 0; y: shape.height }
                                    PathLine { x: 0; y: 0 }
                                }
                            }
                        }
                        onTapped: panel.model.chooseModel(modelData.key)
                    }
                }
            }

            SectionTitle { text: panel.t("Couleurs unies") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: panel.model.colors
                    BackgroundTile {
                        required property var modelData
                        required property int index
                        objectName: "color:" + index
                        compact: true
                        selected: modelData.selected
                        label: modelData.transparent ? panel.t("Transparent") : ""
                        face: modelData.transparent ? checkerFace : fillFace
                        Component { id: checkerFace; Checkerboard { paints: true } }
                        Component { id: fillFace; Rectangle { color: modelData.color } }
                        onTapped: panel.model.chooseColor(index)
                    }
                }
            }
            Note { text: panel.t("Transparent : rien n'est peint derrière le texte (incrustation dans un logiciel de diffusion). Sur un projecteur, l'écran reste noir.") }

            SectionTitle { text: panel.t("Fonds du Catalogue") }
            CatalogueBackgrounds { app: panel.app; Layout.fillWidth: true }

            SectionTitle { text: panel.t("Images et vidéos") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Button { objectName: "chooseImage"; text: panel.t("Choisir une image"); onClicked: panel.imagesAsked() }
                Button { objectName: "chooseVideo"; text: panel.t("Choisir une vidéo"); onClicked: panel.videosAsked() }
                Button { objectName: "imageFromFile"; text: panel.t("Image depuis un fichier…"); onClicked: panel.imageFileAsked() }
            }

            SectionTitle { text: panel.t("Lisibilité") }
            DarkeningRow {
                sliderName: "dimSlider"
                title: panel.t("Assombrir le fond")
                caption: panel.model.dimCaption
                value: panel.model.dimPct
                onMoved: (value) => panel.model.setDimPct(value)
            }
            DarkeningRow {
                sliderName: "textDimSlider"
                title: panel.t("Assombrir le texte")
                caption: panel.model.textDimCaption
                value: panel.model.textDimPct
                onMoved: (value) => panel.model.setTextDimPct(value)
            }
            Note {
                Layout.topMargin: 18
                text: panel.t("La couleur, la police et la taille du texte se règlent dans Paramètres › Projection.")
            }
        }
    }
}
