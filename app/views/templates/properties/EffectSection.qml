import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Effet animé": the kind ("—" when the chosen effects differ), its three colours, its transparency, speed and
// density, and where it moves.
PropertySection {
    id: section
    readonly property var model: panel.model

    objectName: "section:effect"
    title: panel.t("Effet animé")
    fit: "effect"

    OptionList {
        panel: section.panel
        key: "effect"
        label: "Effet"
        options: section.model.effectOptions
        fallback: "liquide"
    }
    RowLayout {
        spacing: 6
        Text { text: section.panel.t("Couleurs") + "  "; font.pixelSize: 13; color: Theme.text }
        PropertySwatch { panel: section.panel; key: "fill" }
        PropertySwatch { panel: section.panel; key: "fill2" }
        PropertySwatch { panel: section.panel; key: "stroke" }
    }
    PropertySlider { panel: section.panel; key: "fillTransparency"; label: "Transparence"; from: 0; to: 99; unit: " %" }
    PropertySlider { panel: section.panel; key: "speed"; label: "Vitesse"; from: 0; to: 400; factor: 100; unit: " %" }
    PropertySlider { panel: section.panel; key: "density"; label: "Densité"; from: 20; to: 400; factor: 100; unit: " %" }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.muted
        text: section.panel.t("L'effet bouge sur les écrans de sortie, dans l'aperçu animé et la timeline ; ici, il est figé.")
    }
}
