import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The "Texte" tab: the zone's text (free or one logical name; hidden while a function shows instead), the
// function, the characters, the font, the layout in the box, the letter outline, the shadow, the band behind each
// line and the scrolling. Typing in the text field is one undo step from the first key to leaving the field.
ColumnLayout {
    id: tab
    property var panel
    readonly property var model: panel.model
    function v(key) { return (tab.model.revision >= 0) ? tab.model.value(key) : undefined }
    readonly property string fn: model.revision >= 0 ? String(v("textFn") || "none") : "none"
    readonly property color color2: model.revision >= 0 && v("color2") ? v("color2") : "transparent"
    readonly property real strokeWidth: model.revision >= 0 ? Number(v("textStrokeWidth") || 0) : 0
    readonly property bool lineFill: model.revision >= 0 && !!v("lineFill") && !model.mixed("lineFill")
    readonly property bool scrolling: model.revision >= 0 && !!v("scroll") && !model.mixed("scroll")
    readonly property bool repeats: model.revision >= 0 && v("scrollRepeat") !== false
    property bool typing: false
    readonly property string direction: model.revision >= 0 ? String(v("scrollDir") || "left") : "left"
    readonly property real fadeA: model.revision >= 0 ? Math.max(0, Math.min(50, Number(v("scrollFadeA") || 0))) : 0
    readonly property real fadeB: model.revision >= 0 ? Math.max(0, Math.min(50, Number(v("scrollFadeB") || 0))) : 0
    // The two fade edges move together until the link button parts them; the tab, made again for another element,
    // tab or one/several mode, starts linked.
    property bool linkEdges: true

    objectName: "textTab"
    spacing: 14

    // The keys of one typing: the canvas follows each of them, the history gets one step when it ends.
    function typed(text) {
        if (!typing) {
            typing = true
            model.begin()
        }
        model.update("text", text)
    }
    function settled() {
        if (typing) {
            typing = false
            model.end()
        }
    }
    Component.onDestruction: settled()

    LogicalField {
        id: textField
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: tab.fn === "none"
        app: tab.panel.app
        value: (tab.model.revision >= 0) ? String(tab.v("text") || "") : ""
        onTyping: (text) => tab.typed(text)
        onSettled: tab.settled()
        onEdited: (text) => { tab.settled(); tab.model.set("text", text) }
    }

    TextFunctionSection { panel: tab.panel }

    PropertySection {
        panel: tab.panel
        title: tab.panel.t("Caractères")
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            NumField {
                panel: tab.panel; key: "maxChars"; label: "Nombre max."; minimum: 0; maximum: 100000
                Layout.preferredWidth: 110; Layout.fillWidth: false
            }
            Text {
                objectName: "maxCharsHint"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                text: (tab.model.revision >= 0) ? tab.model.maxCharsHint() : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.muted
            }
        }
        PropertySwitch {
            panel: tab.panel; key: "plainText"; label: "Sans le style du texte d'origine"
            subtitle: "Gras, italique, souligné, exposant et indice des cantiques, versets et sermons ignorés : seul le style de cette zone compte."
        }
    }

    PropertySection {
        panel: tab.panel
        title: tab.panel.t("Police")
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { text: tab.panel.t("Police"); font.pixelSize: 12; color: Theme.muted }
                Button {
                    id: fontBox
                    objectName: "fontBox"
                    readonly property string family: (tab.model.revision >= 0) ? String(tab.v("font") || "Literata") : ""
                    Layout.fillWidth: true
                    implicitHeight: 30
                    contentItem: RowLayout {
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: fontBox.family
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: fontBox.family
                            font.pixelSize: 13
                            color: Theme.text
                        }
                        GlyphIcon { glyph: Glyphs.caretDown; size: 16; color: Theme.muted }
                    }
                    background: Rectangle { radius: 6; color: "transparent"; border.color: Theme.border }
                    onClicked: {
                        const model = tab.model
                        tab.panel.pickFont(family, function(chosen) { if (model) model.set("font", chosen) })
                    }
                }
            }
            NumField {
                panel: tab.panel; key: "size"; label: "Taille"; minimum: 6; maximum: 600
                Layout.preferredWidth: 72; Layout.fillWidth: false
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 2
            IconToggle { panel: tab.panel; key: "bold"; label: "Gras"; glyph: Glyphs.bold }
            IconToggle { panel: tab.panel; key: "italic"; label: "Italique"; glyph: Glyphs.italic }
            IconToggle { panel: tab.panel; key: "underline"; label: "Souligné"; glyph: Glyphs.underline }
            IconToggle { panel: tab.panel; key: "strike"; label: "Barré"; glyph: "\ue5c2" }
            Item { Layout.fillWidth: true }
            PropertySwatch { panel: tab.panel; key: "color" }
            PropertySwatch {
                panel: tab.panel; key: "color2"
                Layout.leftMargin: 4
                HoverHandler { id: gradientHover }
                PlainToolTip { visible: gradientHover.hovered; delay: 400; text: tab.panel.t("Texte en dégradé : seconde couleur") }
            }
            ToolIconButton {
                objectName: "noGradient"
                visible: tab.color2.a > 0
                size: 26
                iconSize: 16
                glyph: Glyphs.clear
                tooltip: tab.panel.t("Sans dégradé")
                onClicked: tab.model.set("color2", Qt.rgba(0, 0, 0, 0))
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
        }
        PropertySlider {
            panel: tab.panel; key: "gradientAngle"; label: "Angle"; from: 0; to: 360; unit: "°"
            visible: tab.color2.a > 0
        }
        OptionList { panel: tab.panel; key: "textCase"; label: "Casse"; options: tab.model.textOptions("textCase") }
    }

    PropertySection {
        panel: tab.panel
        title: tab.panel.t("Disposition")
        OptionList { panel: tab.panel; key: "fit"; label: "Mise à l'échelle"; options: tab.model.textOptions("fit") }
        Flow {
            objectName: "alignChoices"
            Layout.fillWidth: true
            spacing: 2
            Repeater {
                model: [
                    { key: "align", value: "left", label: "À gauche" },
                    { key: "align", value: "center", label: "Centré" },
                    { key: "align", value: "right", label: "À droite" },
                    { key: "align", value: "justify", label: "Justifié" },
                    { key: "vAlign", value: -1, label: "En haut" },
                    { key: "vAlign", value: 0, label: "Au milieu" },
                    { key: "vAlign", value: 1, label: "En bas" },
                ]
                delegate: Button {
                    required property var modelData
                    objectName: "choice:" + modelData.key + ":" + modelData.value
                    flat: true
                    font.pixelSize: 12
                    text: tab.panel.t(modelData.label)
                    highlighted: (tab.model.revision >= 0) && tab.v(modelData.key) === modelData.value
                    onClicked: tab.model.set(modelData.key, modelData.value)
                }
            }
        }
        PropertySlider { panel: tab.panel; key: "lineHeight"; label: "Interligne"; from: 0.8; to: 2.4 }
        PropertySlider { panel: tab.panel; key: "letterSpacing"; label: "Espacement"; from: -5; to: 30 }
        PropertySlider { panel: tab.panel; key: "padding"; label: "Marge"; from: 0; to: 120 }
    }

    PropertySection {
        objectName: "section:textStroke"
        panel: tab.panel
        title: tab.panel.t("Trait")
        trailing: RowLayout {
            spacing: 4
            NumField {
                visible: tab.strokeWidth > 0
                panel: tab.panel; key: "textStrokeWidth"; label: "Largeur"; minimum: 0.5; maximum: 40
                Layout.preferredWidth: 80
            }
            PropertySwatch { visible: tab.strokeWidth > 0; panel: tab.panel; key: "textStroke" }
            SorelSwitch {
                objectName: "strokeSwitch"
                checked: tab.strokeWidth > 0
                onToggled: {
                    tab.model.setTextStroke(checked)
                    checked = Qt.binding(() => tab.strokeWidth > 0)
                }
            }
        }
    }

    ShadowSection { panel: tab.panel }

    PropertySection {
        objectName: "section:lineFill"
        panel: tab.panel
        title: tab.panel.t("Lignes uniquement")
        trailing: SorelSwitch {
            objectName: "lineFillSwitch"
            checked: tab.lineFill
            onToggled: {
                tab.model.setLineFill(tab.model.mixed("lineFill") ? true : checked)
                checked = Qt.binding(() => tab.lineFill)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: tab.lineFill
            spacing: 6
            OptionList { panel: tab.panel; key: "lineFillWidth"; label: ""; options: tab.model.textOptions("lineFillWidth") }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text { text: tab.panel.t("Vertical"); Layout.preferredWidth: 84; horizontalAlignment: Text.AlignRight; font.pixelSize: 13; color: Theme.text }
                NumField { panel: tab.panel; key: "lineFillPadV"; label: "Marge" }
                NumField { panel: tab.panel; key: "lineFillShiftV"; label: "Alignement" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text { text: tab.panel.t("Horizontal"); Layout.preferredWidth: 84; horizontalAlignment: Text.AlignRight; font.pixelSize: 13; color: Theme.text }
                NumField { panel: tab.panel; key: "lineFillPadH"; label: "Marge" }
                NumField { panel: tab.panel; key: "lineFillShiftH"; label: "Alignement" }
            }
            PropertySlider { panel: tab.panel; key: "lineOpacity"; label: "Opacité"; from: 0; to: 100; factor: 100; unit: " %" }
            PropertySection {
                panel: tab.panel
                title: tab.panel.t("Remplissage")
                FillControls { panel: tab.panel }
            }
            PropertySection {
                panel: tab.panel
                title: tab.panel.t("Contour")
                PropertySwatch { panel: tab.panel; key: "stroke" }
                PropertySlider { panel: tab.panel; key: "strokeWidth"; label: "Épaisseur"; from: 0; to: 40 }
                PropertySlider { panel: tab.panel; key: "radius"; label: "Arrondi"; from: 0; to: 540 }
            }
            ShadowSection { panel: tab.panel; prefix: "lineShadow" }
            PropertySection {
                panel: tab.panel
                title: tab.panel.t("Effets")
                PropertySlider { panel: tab.panel; key: "lineBlur"; label: "Flou des bords"; from: 0; to: 40 }
                PropertySlider { panel: tab.panel; key: "glass"; label: "Verre dépoli"; from: 0; to: 60 }
                PropertySlider { panel: tab.panel; key: "liquid"; label: "Verre liquide"; from: 0; to: 100; factor: 100; unit: " %" }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 4
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: tab.panel.t("Ces réglages (les mêmes que dans l'onglet Forme) s'appliquent à la bande de chaque ligne.")
            }
        }
    }

    PropertySection {
        objectName: "section:scroll"
        panel: tab.panel
        title: tab.panel.t("Défilement")
        trailing: SorelSwitch {
            objectName: "scrollSwitch"
            checked: tab.scrolling
            onToggled: {
                tab.model.set("scroll", tab.model.mixed("scroll") ? true : checked)
                checked = Qt.binding(() => tab.scrolling)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: tab.scrolling
            spacing: 8
            // The four directions, an arrow each, the direction's name in its tooltip.
            Row {
                objectName: "scrollDirs"
                spacing: 2
                Repeater {
                    model: tab.model.textOptions("scrollDir")
                    delegate: ToolIconButton {
                        id: direction
                        required property var modelData
                        objectName: "scrollDir:" + modelData.key
                        size: 32
                        iconSize: 18
                        tooltip: modelData.label
                        selected: tab.direction === modelData.key
                        contentItem: GlyphIcon {
                            glyph: direction.modelData.key === "left" ? Glyphs.arrowLeft : Glyphs.arrowRight
                            rotation: direction.modelData.key === "up" ? -90 : direction.modelData.key === "down" ? 90 : 0
                            size: direction.iconSize
                            filled: direction.selected
                            color: direction.selected ? Theme.accent : Theme.muted
                        }
                        onClicked: tab.model.choose("scrollDir", modelData.key)
                        PlainToolTip { visible: direction.hovered; text: direction.tooltip; delay: 400 }
                    }
                }
            }
            OptionList { panel: tab.panel; key: "scrollStart"; label: "Position de départ"; options: tab.model.textOptions("scrollStart") }
            PropertySlider { panel: tab.panel; key: "scrollSpeed"; label: "Vitesse"; from: 20; to: 800 }
            // The fades of the two edges on one range: the start thumb is the first edge's, the end thumb leaves the
            // second's before 100; linked, moving one moves both. A drag is one step.
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    Layout.preferredWidth: 96
                    text: tab.panel.t("Retouches")
                    font.pixelSize: 13
                    color: Theme.text
                }
                SorelRangeSlider {
                    id: fades
                    objectName: "scrollFades"
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    first.value: tab.fadeA
                    second.value: 100 - tab.fadeB
                    function moved() { tab.model.dragScrollFades(first.value, second.value, tab.linkEdges) }
                    first.onMoved: moved()
                    second.onMoved: moved()
                    first.onPressedChanged: first.pressed ? tab.model.begin() : tab.model.end()
                    second.onPressedChanged: second.pressed ? tab.model.begin() : tab.model.end()
                }
                ToolIconButton {
                    id: linkButton
                    objectName: "linkEdges"
                    size: 28
                    iconSize: 16
                    glyph: tab.linkEdges ? Glyphs.link : Glyphs.linkBreak
                    tooltip: tab.panel.t(tab.linkEdges ? "Bords liés" : "Bords indépendants")
                    onClicked: tab.linkEdges = !tab.linkEdges
                    PlainToolTip { visible: linkButton.hovered; text: linkButton.tooltip; delay: 400 }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 96
                Layout.rightMargin: 40
                Layout.topMargin: -6
                Repeater {
                    model: tab.direction === "up" || tab.direction === "down" ? ["HAUT", "BAS"] : ["GAUCHE", "DROITE"]
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "fadeEdge:" + index
                        Layout.fillWidth: true
                        horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                        text: tab.panel.t(modelData)
                        font.pixelSize: 11
                        color: Theme.muted
                    }
                }
            }
            PropertySwitch { panel: tab.panel; key: "scrollRepeat"; label: "Répétition" }
            NumField {
                visible: tab.repeats
                panel: tab.panel; key: "scrollGap"; label: "Distance"; minimum: 0; maximum: 4000
                Layout.preferredWidth: 90; Layout.fillWidth: false
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
                text: tab.repeats ? tab.panel.t("Le texte revient à la suite, à la distance réglée (en pixels sur 1920 × 1080).")
                                  : tab.panel.t("Le texte ne passe qu'une fois.")
            }
        }
    }
}
