import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The element's fill, as the shape tab and the text's line bands edit it: "Aucun", "Couleur", "Dégradé" or
// "Lueur", then its colour or its two colours, its transparency and the gradient's angle.
ColumnLayout {
    id: fill
    property var panel
    readonly property var model: panel.model
    readonly property int mode: model.revision >= 0 ? Number(model.value("fillMode") || 0) : 0

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        objectName: "fillModes"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: ["Aucun", "Couleur", "Dégradé", "Lueur"]
            delegate: Button {
                required property int index
                required property string modelData
                objectName: "fillMode:" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                leftPadding: 4
                rightPadding: 4
                checkable: false
                highlighted: fill.mode === index
                text: fill.panel.t(modelData)
                font.pixelSize: 12
                onClicked: fill.model.setFillMode(index)
            }
        }
    }
    RowLayout {
        visible: fill.mode !== 0
        spacing: 6
        PropertySwatch { panel: fill.panel; key: "fill" }
        GlyphIcon { visible: fill.mode >= 2; glyph: Glyphs.arrowRight; size: 14; color: Theme.muted }
        PropertySwatch { panel: fill.panel; key: "fill2"; visible: fill.mode >= 2 }
    }
    PropertySlider {
        panel: fill.panel; key: "fillTransparency"; label: "Transparence"; from: 0; to: 99; unit: " %"
        visible: fill.mode !== 0
    }
    PropertySlider {
        panel: fill.panel; key: "gradientAngle"; label: "Angle"; from: 0; to: 360; unit: "°"
        visible: fill.mode === 2
    }
}
