import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The "Forme" tab: alignment, place and size, flips, rotation and opacity, the section of the element's kind,
// fill, outline, corners or sides, shadow, blur and glass, visibility and lock, the picture's replacement and the
// element's name. A section that does not fit every chosen element is greyed.
ColumnLayout {
    id: tab
    property var panel
    readonly property var model: panel.model
    readonly property string kind: model.kind
    readonly property bool locked: model.revision >= 0 && !!model.value("locked")
    readonly property color stroke: model.revision >= 0 && model.value("stroke") ? model.value("stroke") : "transparent"

    objectName: "shapeTab"
    spacing: 14

    Flow {
        objectName: "alignButtons"
        Layout.fillWidth: true
        spacing: 2
        Repeater {
            model: [
                { key: "left", label: "À gauche", glyph: "\ue50e" },
                { key: "centerX", label: "Centrer horizontalement", glyph: "\ue50a" },
                { key: "right", label: "À droite", glyph: "\ue510" },
                { key: "top", label: "En haut", glyph: "\ue512" },
                { key: "centerY", label: "Centrer verticalement", glyph: "\ue50c" },
                { key: "bottom", label: "En bas", glyph: "\ue506" },
                { key: "center", label: "Au centre de l'écran", glyph: "\ue1d6" },
                { key: "fill", label: "Tout l'écran", glyph: "\ue1d0" },
            ]
            delegate: ToolIconButton {
                required property var modelData
                objectName: "align:" + modelData.key
                size: 32
                iconSize: 18
                glyph: modelData.glyph
                tooltip: tab.panel.t(modelData.label)
                actionable: !tab.locked
                onClicked: tab.model.align(modelData.key)
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
        }
    }

    PropertySection {
        panel: tab.panel
        title: tab.panel.t("Position et taille (sur 1920 × 1080)")
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            NumField { panel: tab.panel; key: "rect.x"; label: "X" }
            NumField { panel: tab.panel; key: "rect.y"; label: "Y" }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            NumField { panel: tab.panel; key: "rect.w"; label: "Largeur"; minimum: 1 }
            ToolIconButton {
                objectName: "lockRatio"
                Layout.alignment: Qt.AlignBottom
                size: 30
                iconSize: 16
                glyph: tab.model.lockRatio ? "\ue2fa" : "\ue306"
                selected: tab.model.lockRatio
                tooltip: tab.panel.t(tab.model.lockRatio ? "Proportions verrouillées" : "Verrouiller les proportions")
                onClicked: tab.model.lockRatio = !tab.model.lockRatio
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
            NumField { panel: tab.panel; key: "rect.h"; label: "Hauteur"; minimum: 1; visible: tab.kind !== "line" }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 2
            IconToggle { panel: tab.panel; key: "flipH"; label: "Retourner horizontalement"; glyph: "\ued6a" }
            IconToggle { panel: tab.panel; key: "flipV"; label: "Retourner verticalement"; glyph: "\ued6a"; turn: 90 }
            PropertySlider { panel: tab.panel; key: "rotation"; label: "Rotation"; from: -180; to: 180; unit: "°" }
        }
        PropertySlider { panel: tab.panel; key: "opacity"; label: "Opacité"; from: 0; to: 100; factor: 100; unit: " %" }
    }

    MediaSection { panel: tab.panel; visible: tab.kind === "image" || tab.kind === "video" }
    IconSection { panel: tab.panel; visible: tab.kind === "icon" }
    EffectSection { panel: tab.panel; visible: tab.kind === "effect" }

    PropertySection {
        objectName: "section:fill"
        panel: tab.panel
        title: tab.panel.t("Remplissage")
        fit: "filled"
        visible: ["line", "spectrum", "video", "effect"].indexOf(tab.kind) < 0
        FillControls { panel: tab.panel }
    }

    SpectrumSection { panel: tab.panel; visible: tab.kind === "spectrum" }

    PropertySection {
        objectName: "section:stroke"
        panel: tab.panel
        title: tab.panel.t(tab.kind === "line" ? "Trait" : "Contour")
        fit: "stroked"
        visible: tab.kind !== "spectrum" && tab.kind !== "effect"
        RowLayout {
            spacing: 8
            PropertySwatch { panel: tab.panel; key: "stroke" }
            Button {
                objectName: "strokeNone"
                visible: tab.stroke.a > 0 && tab.kind !== "line"
                flat: true
                text: tab.panel.t("Aucun")
                onClicked: tab.model.setMany({ "stroke.a": 0, strokeWidth: 0 })
            }
        }
        PropertySlider {
            panel: tab.panel; key: "strokeWidth"; label: "Épaisseur"; from: 0; to: 40
            visible: tab.stroke.a > 0 || tab.kind === "line"
        }
    }

    PropertySection {
        panel: tab.panel
        fit: "rounded"
        visible: ["rect", "text", "image", "video", "icon", "effect"].indexOf(tab.kind) >= 0
        PropertySlider { panel: tab.panel; key: "radius"; label: "Arrondi"; from: 0; to: 540 }
    }
    PropertySection {
        panel: tab.panel
        fit: "sided"
        visible: tab.kind === "polygon" || tab.kind === "star"
        PropertySlider { panel: tab.panel; key: "sides"; label: tab.kind === "star" ? "Branches" : "Côtés"; from: 3; to: 16 }
    }

    ShadowSection { panel: tab.panel }

    PropertySection {
        id: effectsSection
        objectName: "section:effects"
        panel: tab.panel
        title: tab.panel.t("Effets")
        readonly property bool glassy: ["rect", "ellipse", "text", "icon"].indexOf(tab.kind) >= 0
        PropertySlider { panel: tab.panel; key: "blur"; label: "Flou des bords"; from: 0; to: 40 }
        PropertySection {
            panel: tab.panel
            fit: "glassy"
            visible: effectsSection.glassy
            PropertySlider { panel: tab.panel; key: "glass"; label: "Verre dépoli"; from: 0; to: 60 }
            PropertySlider { panel: tab.panel; key: "liquid"; label: "Verre liquide"; from: 0; to: 100; factor: 100; unit: " %" }
        }
        Text {
            objectName: "glassTip"
            Layout.fillWidth: true
            visible: text !== ""
            text: tab.model.glassTip
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.muted
        }
        PropertySwitch { panel: tab.panel; key: "hidden"; invert: true; label: "Visible à l'écran" }
        PropertySwitch { panel: tab.panel; key: "locked"; label: "Verrouillé"; subtitle: "Ni déplacé ni redimensionné" }
    }

    PropertySection {
        panel: tab.panel
        fit: "image"
        visible: tab.kind === "image"
        PanelButton {
            objectName: "builtinPhoto"
            glyph: "\ue2ca"
            text: tab.panel.t("Photo intégrée…")
            onClicked: {
                const ticket = tab.model.ticket()
                const model = tab.model
                tab.panel.photoPicker.pick(model.value("imagePath") || "",
                                           path => model.setManyFor(ticket, { imagePath: path }))
            }
        }
        PanelButton {
            objectName: "replaceImage"
            glyph: "\ue2ca"
            text: tab.panel.t("Changer l'image…")
            onClicked: tab.model.replaceImage()
        }
    }

    Text { text: tab.panel.t("Nom de l'objet (facultatif)"); font.pixelSize: 12; color: Theme.muted }
    TextField {
        objectName: "elementName"
        Layout.fillWidth: true
        enabled: !tab.model.many
        placeholderText: tab.model.many ? tab.panel.t("Un objet à la fois") : ""
        Component.onCompleted: text = tab.model.many ? "" : (tab.model.value("name") || "")
        onTextEdited: tab.model.setMany({ name: text.trim() })
    }
}
