import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Spectre audio": the drawing style, the palette chips (or the element's own two colours) and what it follows.
PropertySection {
    id: section
    readonly property var model: panel.model
    readonly property string palette: model.revision >= 0 ? (model.value("palette") || "") : ""

    objectName: "section:spectrum"
    title: panel.t("Spectre audio")
    fit: "spectrum"

    OptionList {
        panel: section.panel
        key: "spectrumStyle"
        label: "Style"
        options: section.model.styleOptions
        fallback: "barres"
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: section.model.palettes.concat([{ key: "perso", label: section.panel.t("Couleurs au choix") }])
            delegate: Rectangle {
                required property var modelData
                objectName: "palette:" + modelData.key
                readonly property bool chosen: section.palette === modelData.key
                implicitWidth: chip.implicitWidth + 16
                implicitHeight: 26
                radius: 13
                color: chosen ? Theme.accentSoft : "transparent"
                border.color: chosen ? Theme.accent : Theme.border
                RowLayout {
                    id: chip
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        visible: !!modelData.first
                        implicitWidth: 14
                        implicitHeight: 14
                        radius: 7
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: modelData.first || "transparent" }
                            GradientStop { position: 1; color: modelData.second || "transparent" }
                        }
                    }
                    Text { text: modelData.label; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.text }
                }
                TapHandler { onTapped: section.model.setMany({ palette: modelData.key }) }
            }
        }
    }
    RowLayout {
        visible: section.palette === "perso"
        spacing: 6
        PropertySwatch { panel: section.panel; key: "fill" }
        GlyphIcon { glyph: Glyphs.arrowRight; size: 14; color: Theme.muted }
        PropertySwatch { panel: section.panel; key: "fill2" }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.muted
        text: section.panel.t("Relié à l'audio en lecture (Médiathèque › Audios) : placez-le, redimensionnez-le où vous voulez. Ici, il s'anime avec un exemple.")
    }
}
