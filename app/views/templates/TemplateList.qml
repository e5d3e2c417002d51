import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The left column of the template editor: the folder bar with its drop-down, the search field and the list of
// folders and templates with their thumbnails, over a ListView that makes only the rows it shows. Every menu
// stores the pending edit first; the open template is acted on with its unsaved edits.
Item {
    id: list
    objectName: "templateList"
    property var app
    property var editorModel: null
    // (title, initial, done): the page's name dialog.
    property var askName: null
    property var model: null
    readonly property bool announcements: !!list.model && list.model.announcement
    function t(text, values) { return list.app.tr(text, list.app.textRevision, values) }

    onEditorModelChanged: if (editorModel && !model) model = app.openPage("templateList", [editorModel])
    Component.onDestruction: if (model) app.closePage(model)

    function askNewFolder() {
        list.model.flush()
        list.askName(t("Nouveau dossier"), "", (typed) => { if (list.model) list.model.newFolder(typed) })
    }

    Connections {
        target: list.model
        function onGalleryAsked() { gallery.pick(list.t("Nouveau modèle")) }
        function onSaveAsked(title, suggestedName) {
            saveDialog.title = title
            saveDialog.selectedFile = "file:///" + suggestedName
            saveDialog.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        visible: !!list.model

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 4
            Button {
                id: folderButton
                objectName: "dossiers"
                Layout.fillWidth: true
                flat: true
                onClicked: folderMenu.visible ? folderMenu.close() : folderMenu.popup(folderButton, 0, folderButton.height)
                contentItem: RowLayout {
                    spacing: 8
                    GlyphIcon {
                        glyph: Glyphs.folder
                        filled: !!list.model && list.model.folder !== null && list.model.folder !== undefined
                        size: 18
                    }
                    Text {
                        Layout.fillWidth: true
                        text: list.model ? list.model.folderLabel : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    GlyphIcon { glyph: Glyphs.caretDown; size: 12 }
                }
            }
            MoreButton {
                objectName: "folderBarMore"
                visible: !!list.model && typeof list.model.folder === "string" && list.model.folder !== ""
                tooltip: list.t("Dossier : nouveau, renommer…")
                onClicked: {
                    const p = mapToItem(null, 0, height)
                    list.openFolderMenu(list.model.folder, p.x, p.y)
                }
            }
        }

        RoundSearchField {
            id: searchField
            objectName: "templateSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: 36
            placeholderText: list.t(list.announcements ? "Rechercher une annonce" : "Rechercher un modèle")
            onTextChanged: if (list.model) list.model.search = text
            suffix: Component { ClearFieldButton { field: searchField } }
        }

        ListView {
            id: rowsView
            objectName: "templateRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            reuseItems: false
            cacheBuffer: 200
            model: list.model ? list.model.rows : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: Loader {
                // Read through `model`, which follows each changed row (a selection, a count).
                readonly property var row: model.row
                width: rowsView.width
                sourceComponent: row.kind === "header" ? headerRow : row.kind === "tile" ? tileRow : emptyRow
                Component {
                    id: headerRow
                    FolderHeader {
                        name: row.folder
                        count: row.count
                        open: row.open
                        onTapped: list.model.toggleFolder(row.folder)
                        onMenuAsked: (x, y) => list.openFolderMenu(row.folder, x, y)
                    }
                }
                Component {
                    id: tileRow
                    Item {
                        implicitHeight: tile.implicitHeight
                        TemplateTile {
                            id: tile
                            x: row.indented ? 22 : 6
                            width: parent.width - x - 6
                            entry: row
                            thumbnails: list.model.thumbnails
                            onTapped: list.model.choose(row.id)
                            onMenuAsked: (x, y) => list.openTemplateMenu(row.id, x, y)
                        }
                    }
                }
                Component {
                    id: emptyRow
                    Text {
                        objectName: "templateListEmpty"
                        padding: 16
                        text: row.text
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.muted
                    }
                }
            }
            footer: Text {
                width: rowsView.width
                padding: 14
                text: list.model ? list.model.helpText : ""
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.muted
            }
        }
    }

    // The folder filter's drop-down.
    SorelMenu {
        id: folderMenu
        objectName: "folderDropDown"
        Instantiator {
            model: list.model ? list.model.folderEntries : []
            delegate: SorelMenuItem {
                required property var modelData
                objectName: modelData.kind === "entry" ? "folderEntry:" + (modelData.value === null ? "*" : modelData.value)
                                                       : "folderEntry:" + modelData.kind
                divider: modelData.kind === "divider"
                markable: modelData.kind === "entry"
                marked: !!modelData.checked
                iconName: modelData.kind === "new" ? "folder" : ""
                text: modelData.label || ""
                hint: modelData.kind === "entry" ? String(modelData.count) : ""
                onTriggered: modelData.kind === "new" ? list.askNewFolder() : list.model.setFolder(modelData.value)
            }
            onObjectAdded: (index, object) => folderMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => folderMenu.removeItem(object)
        }
    }

    property string menuFolder: ""
    property string menuTemplate: ""
    function openFolderMenu(folder, x, y) {
        list.model.flush()
        menuFolder = folder
        const p = list.mapFromItem(null, x, y)
        folderActions.popup(list, p.x, p.y)
    }
    function openTemplateMenu(id, x, y) {
        list.model.flush()
        menuTemplate = id
        const p = list.mapFromItem(null, x, y)
        templateActions.popup(list, p.x, p.y)
    }
    function runFolder(action) {
        const folder = menuFolder
        if (action === "new")
            list.model.newTemplateIn(folder)
        else if (action === "rename")
            list.askName(t("Renommer le dossier"), folder, (typed) => { if (list.model) list.model.renameFolder(folder, typed) })
        else if (action === "export")
            list.model.exportFolder(folder)
        else if (action === "remove")
            confirm.ask(t("Supprimer le dossier ?"), t("« {dossier} » et toutes ses annonces seront supprimés.", { dossier: folder }),
                        () => list.model.removeFolder(folder))
    }
    function runTemplate(action) {
        const id = menuTemplate
        const name = list.model.nameOf(id)
        if (action === "duplicate")
            list.model.duplicate(id)
        else if (action === "other")
            list.model.copyToOther(id)
        else if (action === "move")
            moveDialog.ask(id, name)
        else if (action === "preview")
            preview.play(list.model.preview(id))
        else if (action === "export")
            list.model.exportTemplate(id)
        else if (action === "remove")
            confirm.ask(t(list.announcements ? "Supprimer l'annonce ?" : "Supprimer le modèle ?"),
                        t("« {nom} » sera supprimé.", { nom: name }), () => list.model.remove(id))
    }

    SorelMenu {
        id: folderActions
        objectName: "folderMenu"
        SorelMenuItem { objectName: "folderMenu:new"; text: list.t(list.announcements ? "Nouvelle annonce dans ce dossier" : "Nouveau modèle ici"); onTriggered: list.runFolder("new") }
        SorelMenuItem { objectName: "folderMenu:rename"; text: list.t("Renommer le dossier"); onTriggered: list.runFolder("rename") }
        SorelMenuItem { objectName: "folderMenu:export"; text: list.t("Exporter pour le Catalogue…"); onTriggered: list.runFolder("export") }
        SorelMenuItem {
            objectName: "folderMenu:remove"
            visible: list.announcements
            height: visible ? implicitHeight : 0
            text: list.t("Supprimer le dossier et son contenu")
            onTriggered: list.runFolder("remove")
        }
    }
    SorelMenu {
        id: templateActions
        objectName: "templateMenu"
        SorelMenuItem { objectName: "templateMenu:duplicate"; text: list.t("Dupliquer"); onTriggered: list.runTemplate("duplicate") }
        SorelMenuItem { objectName: "templateMenu:other"; text: list.t(list.announcements ? "Copier dans les modèles" : "Copier dans les annonces"); onTriggered: list.runTemplate("other") }
        SorelMenuItem { objectName: "templateMenu:move"; text: list.t("Déplacer vers un dossier…"); onTriggered: list.runTemplate("move") }
        SorelMenuItem { objectName: "templateMenu:preview"; text: list.t("Aperçu des animations"); onTriggered: list.runTemplate("preview") }
        SorelMenuItem { objectName: "templateMenu:export"; text: list.t("Exporter pour le Catalogue…"); onTriggered: list.runTemplate("export") }
        SorelMenuItem { objectName: "templateMenu:remove"; text: list.t("Supprimer"); onTriggered: list.runTemplate("remove") }
    }

    // "Déplacer « {nom} »": the root, each folder, "Nouveau dossier…".
    SorelDialog {
        id: moveDialog
        objectName: "moveDialog"
        property string templateId
        width: 340
        function ask(id, name) {
            templateId = id
            title = list.t("Déplacer « {nom} »", { nom: name })
            choices.model = list.model.moveChoices()
            open()
        }
        ColumnLayout {
            anchors.fill: parent
            Repeater {
                id: choices
                delegate: Button {
                    required property var modelData
                    required property int index
                    objectName: "moveChoice:" + index
                    Layout.fillWidth: true
                    flat: true
                    text: modelData.label
                    onClicked: {
                        const id = moveDialog.templateId
                        const value = modelData.value
                        moveDialog.close()
                        if (!list.model)
                            return
                        if (value === "\u0000")
                            list.askName(list.t("Nouveau dossier"), "", (typed) => { if (list.model) list.model.moveToNew(id, typed) })
                        else
                            list.model.moveTo(id, value)
                    }
                }
            }
        }
    }

    SorelDialog {
        id: confirm
        objectName: "confirmDialog"
        property var action: null
        property alias text: confirmText.text
        width: 380
        function ask(title, text, action) {
            confirm.title = title
            confirm.text = text
            confirm.action = action
            open()
        }
        onClosed: action = null
        ColumnLayout {
            anchors.fill: parent
            Label { id: confirmText; Layout.fillWidth: true; wrapMode: Text.Wrap }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { objectName: "confirmCancel"; flat: true; text: list.t("Annuler"); onClicked: confirm.close() }
                PrimaryButton {
                    objectName: "confirmRemove"
                    text: list.t("Supprimer")
                    onClicked: {
                        const run = confirm.action
                        confirm.close()
                        if (run && list.model) run()
                    }
                }
            }
        }
    }

    PresetGallery {
        id: gallery
        app: list.app
        model: list.model
    }

    MotionPreviewDialog {
        id: preview
        app: list.app
    }
    // The toolbar's "Aperçu animé": the open template as it is being edited.
    function previewOpenTemplate() {
        const shown = list.model ? list.model.openPreview() : ({})
        if (shown.scene)
            preview.play(shown)
    }

    // Without the desktop's portal: the toolkit's own save dialog.
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        nameFilters: ["Thème La Sorel (*.lstheme)"]
        onAccepted: if (list.model) list.model.writeTheme(selectedFile.toString())
        onRejected: if (list.model) list.model.cancelExport()
    }
}
