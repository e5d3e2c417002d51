import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// Test page: the shared controls together on the page background, for a look in each theme.
Rectangle {
    id: page
    width: 1100
    height: 720
    color: Theme.background
    property var widthController: null
    property var textController: null
    property var fontFamilies: []

    SectionLayout {
        id: section
        objectName: "layout"
        width: 760
        height: parent.height
        widthController: page.widthController
        sidebar: Column {
            width: parent.width
            SidebarTitle { width: parent.width; text: "Recueils"
                ToolIconButton { glyph: Glyphs.search; tooltip: "Chercher"; size: 36; iconSize: 18 } }
            GroupLabel { width: parent.width; text: "Français" }
            SidebarRow { width: parent.width; title: "Chants de victoire"; subtitle: "312 chants"; selected: true }
            SidebarRow { width: parent.width; title: "Cantiques du réveil"; subtitle: "" }
            SidebarRow { width: parent.width; title: "Un titre bien trop long pour tenir sur une seule ligne de la barre"; titleLines: 2 }
            SidebarEmpty { width: parent.width; title: "Aucun dossier"; message: "Créez un dossier pour ranger vos annonces." }
        }
        Column {
            anchors.fill: parent
            spacing: 12
            PageHeader {
                width: parent.width
                title: "Cantiques"
                subtitle: "Recueils installés"
                ToolIconButton { glyph: Glyphs.search; tooltip: "Chercher"; selected: true; size: 42; iconSize: 22 }
                ToolIconButton { glyph: Glyphs.folder; tooltip: "Dossier"; actionable: false; size: 42; iconSize: 22 }
            }
            RoundSearchField {
                id: search
                x: 32
                width: parent.width - 64
                placeholderText: "Chercher un chant"
                text: "grâce"
                suffix: ClearFieldButton { }
            }
            MarkupStyleBar {
                x: 32
                width: parent.width - 64
                controller: page.textController
                fontFamilies: page.fontFamilies
            }
            Text {
                x: 32
                width: parent.width - 64
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: 16
                text: MarkupChoices.richText("Grâce <b>infinie</b>, <i>amour</i> <u>éternel</u> <c#C62828>rouge</c> x<sup>2</sup> <s1500>grand</s>", 16)
            }
            EmptyState {
                width: parent.width
                height: 200
                glyph: Glyphs.tray
                title: "Aucun cantique"
                message: "Installez un recueil depuis le catalogue."
            }
        }
    }
    Rectangle {
        id: panel
        x: 780; y: 20
        width: 300; height: 680
        color: Theme.panel
        border.color: Theme.border
        radius: 12
        Column {
            x: 12; y: 12
            spacing: 8
            Row {
                spacing: 6
                Swatch { color: "#80FF0000"; size: 22; selected: true }
                Swatch { color: "#FF2B5BCF"; size: 22 }
                Swatch { color: "transparent"; size: 22 }
            }
            Column {
                RevealSlot { shown: true; Rectangle { width: 44; height: 30; radius: 6; color: Theme.accentSoft } }
                RevealSlot { shown: false; Rectangle { width: 44; height: 30; color: "red" } }
                RevealSlot { shown: true; Rectangle { width: 44; height: 30; radius: 6; color: Theme.accent } }
            }
        }
    }
    ColorDialog {
        id: colors
        objectName: "colorDialog"
        parent: panel
        anchors.centerIn: undefined
        x: 0
        y: 150
        modal: false
        closePolicy: Popup.NoAutoClose
    }
    function openColors() { colors.pickColor("#FFE2B657", false) }
}
