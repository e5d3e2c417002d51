import QtQuick
import LaSorel.Ui

// The title row's commands of the template list: the AI designer, a new folder, a new template.
Row {
    id: buttons
    property var list
    spacing: 2
    ToolIconButton {
        objectName: "createWithAi"
        glyph: Glyphs.star
        size: 30
        tooltip: buttons.list ? buttons.list.t("Créer avec l'IA (Claude ou ChatGPT)") : ""
        onClicked: buttons.list.model.createWithAi()
    }
    ToolIconButton {
        objectName: "newFolder"
        glyph: Glyphs.folder
        size: 30
        tooltip: buttons.list ? buttons.list.t("Nouveau dossier") : ""
        onClicked: buttons.list.askNewFolder()
    }
    ToolIconButton {
        objectName: "newTemplate"
        glyph: Glyphs.plus
        size: 30
        tooltip: buttons.list ? buttons.list.t(buttons.list.announcements ? "Nouvelle annonce" : "Nouveau modèle") : ""
        onClicked: buttons.list.model.newTemplate()
    }
}
