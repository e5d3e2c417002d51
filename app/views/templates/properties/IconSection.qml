import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Icône": the icon in its colour, the colour, the picker opened on the current icon, and the margin.
PropertySection {
    id: section
    readonly property var model: panel.model

    objectName: "section:icon"
    title: panel.t("Icône")
    fit: "icon"

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text {
            objectName: "iconShown"
            text: section.model.iconGlyph.glyph || ""
            font.family: section.model.iconGlyph.family || Glyphs.linearFamily
            font.pixelSize: 36
            color: section.model.revision >= 0 && section.model.value("color") ? section.model.value("color") : Theme.text
        }
        PropertySwatch { panel: section.panel; key: "color" }
        Item { Layout.fillWidth: true }
        PanelButton {
            objectName: "changeIcon"
            text: section.panel.t("Changer…")
            onClicked: {
                const ticket = section.model.ticket()
                const model = section.model
                section.panel.iconPicker.pick(model.value("icon") || "", name => model.setManyFor(ticket, { icon: name }))
            }
        }
    }
    PropertySlider { panel: section.panel; key: "padding"; label: "Marge"; from: 0; to: 200 }
}
