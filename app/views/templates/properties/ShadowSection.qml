import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Ombre": the switch in the title row and, while the shadow is on for every chosen element alike, its opacity
// and colour, then the dial, the angle, the distance and the softness. `prefix` "lineShadow" edits the shadow of
// a text's line fill with the same controls.
PropertySection {
    id: section
    property string prefix: "shadow"
    readonly property var model: panel.model
    readonly property bool mixed: model.revision >= 0 && model.mixed(prefix)
    readonly property bool on: model.revision >= 0 && !!model.value(prefix) && !mixed

    objectName: "section:" + prefix
    title: panel.t("Ombre")
    trailing: SorelSwitch {
        objectName: "shadowSwitch"
        checked: section.on
        onToggled: {
            section.model.set(section.prefix, section.mixed ? true : checked)
            checked = Qt.binding(() => section.on)
        }
    }

    RowLayout {
        visible: section.on
        Layout.fillWidth: true
        spacing: 8
        NumField { panel: section.panel; key: section.prefix + "Opacity"; label: "Opacité %" }
        PropertySwatch { panel: section.panel; key: section.prefix + "Color"; Layout.alignment: Qt.AlignBottom }
    }
    RowLayout {
        visible: section.on
        Layout.fillWidth: true
        spacing: 8
        AngleDial {
            panel: section.panel
            key: section.prefix + "Dial"
            angle: section.model.revision >= 0 ? Number(section.model.value(section.prefix + "Angle") || 0) : 0
            Layout.alignment: Qt.AlignBottom
        }
        NumField { panel: section.panel; key: section.prefix + "Angle"; label: "Angle °" }
        NumField { panel: section.panel; key: section.prefix + "Distance"; label: "Décalage" }
        NumField { panel: section.panel; key: section.prefix + "Blur"; label: "Estompage" }
    }
}
