import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The row of commands above the editor's canvas: insertion, undo and redo, the clipboard, the stacking order,
// deletion, the animated preview, the timeline and, for an announcement, the way back and "Projeter". It keeps no
// state: each control reads the page state (`model`) and hands it its command.
Rectangle {
    id: bar
    objectName: "editorToolbar"
    property var app
    property var model
    // The animated preview belongs to the template list's side of the page.
    signal previewAsked()
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    // The icon font's glyphs of the commands.
    readonly property string glyphAdd: "\ue3d4"
    readonly property string glyphUndo: "\ue038"
    readonly property string glyphRedo: "\ue036"
    readonly property string glyphDuplicate: "\ue1cc"
    readonly property string glyphCopy: "\ue1ca"
    readonly property string glyphPaste: "\ue198"
    readonly property string glyphCopyStyle: "\ue6f0"
    readonly property string glyphPasteStyle: "\ue590"
    readonly property string glyphFront: "\ue066"
    readonly property string glyphForward: "\ue08e"
    readonly property string glyphBackward: "\ue03e"
    readonly property string glyphBack: "\ue05c"
    readonly property string glyphDelete: "\ue4a6"
    readonly property string glyphPreview: "\ue3d2"
    readonly property string glyphTimeline: "\ue154"
    readonly property string glyphSparkle: "\ue6a2"
    readonly property string glyphField: "\ue860"
    readonly property string glyphImage: "\ue2ca"
    readonly property string glyphGallery: "\ue836"
    readonly property string glyphVideo: "\ue4da"

    readonly property var commands: model ? model.commands : ({})
    // One row until the row has its width: a row without one would stack every control and squeeze the canvas
    // for the frames the layout takes to settle.
    implicitHeight: (row.width > 100 ? row.implicitHeight : 34) + 12
    color: Theme.surface

    component Divider: Rectangle {
        width: 1
        height: 24
        color: Theme.border
    }
    component Tool: ToolIconButton {
        size: 34
        iconSize: 20
    }

    Flow {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12; topMargin: 6 }
        spacing: 2

        Button {
            objectName: "toolAnnouncements"
            visible: bar.model.announcement
            flat: true
            icon.source: ""
            text: "\u2190  " + bar.t("Annonces")
            onClicked: bar.app.go("/annonces")
        }
        Divider { visible: bar.model.announcement }
        Tool {
            objectName: "toolAi"
            glyph: bar.glyphSparkle
            tooltip: bar.t("Modifier avec l'IA")
            actionable: bar.model.aiAvailable
            onClicked: bar.model.editWithAi()
        }
        PrimaryButton {
            id: insertButton
            objectName: "toolInsert"
            text: "+  " + bar.t("Insérer")
            onClicked: insertMenu.opened ? insertMenu.close() : insertMenu.popup(insertButton, 0, insertButton.height)
        }
        Divider {}
        Tool {
            objectName: "toolUndo"
            glyph: bar.glyphUndo
            tooltip: bar.t("Annuler (Ctrl+Z)")
            actionable: !!bar.commands.undo
            onClicked: bar.model.undo()
        }
        Tool {
            objectName: "toolRedo"
            glyph: bar.glyphRedo
            tooltip: bar.t("Rétablir (Ctrl+Y)")
            actionable: !!bar.commands.redo
            onClicked: bar.model.redo()
        }
        Divider {}
        Tool {
            objectName: "toolDuplicate"
            glyph: bar.glyphDuplicate
            tooltip: bar.t("Dupliquer (Ctrl+D)")
            actionable: !!bar.commands.element
            onClicked: bar.model.duplicate()
        }
        Tool {
            objectName: "toolCopy"
            glyph: bar.glyphCopy
            tooltip: bar.t("Copier (Ctrl+C) : à coller ici ou dans l'autre éditeur")
            actionable: !!bar.commands.element
            onClicked: bar.model.copy()
        }
        Tool {
            objectName: "toolPaste"
            glyph: bar.glyphPaste
            tooltip: bar.t("Coller (Ctrl+V)")
            actionable: !!bar.commands.paste
            onClicked: bar.model.paste()
        }
        Tool {
            objectName: "toolCopyStyle"
            glyph: bar.glyphCopyStyle
            tooltip: bar.t("Copier le style (Ctrl+Maj+C)")
            actionable: !!bar.commands.element
            onClicked: bar.model.copyStyle()
        }
        Tool {
            objectName: "toolPasteStyle"
            glyph: bar.glyphPasteStyle
            tooltip: bar.t("Coller le style (Ctrl+Maj+V)")
            actionable: !!bar.commands.pasteStyle
            onClicked: bar.model.pasteStyle()
        }
        Tool {
            objectName: "toolFront"
            glyph: bar.glyphFront
            tooltip: bar.t("Premier plan")
            actionable: !!bar.commands.element
            onClicked: bar.model.order(999)
        }
        Tool {
            objectName: "toolForward"
            glyph: bar.glyphForward
            tooltip: bar.t("Avancer")
            actionable: !!bar.commands.element
            onClicked: bar.model.order(1)
        }
        Tool {
            objectName: "toolBackward"
            glyph: bar.glyphBackward
            tooltip: bar.t("Reculer")
            actionable: !!bar.commands.element
            onClicked: bar.model.order(-1)
        }
        Tool {
            objectName: "toolBack"
            glyph: bar.glyphBack
            tooltip: bar.t("Arrière-plan")
            actionable: !!bar.commands.element
            onClicked: bar.model.order(-999)
        }
        Tool {
            objectName: "toolDelete"
            glyph: bar.glyphDelete
            tooltip: bar.t("Supprimer (Suppr)")
            actionable: !!bar.commands.element
            onClicked: bar.model.remove()
        }
        Divider {}
        Button {
            objectName: "toolPreview"
            text: "\u25B6  " + bar.t("Aperçu animé")
            onClicked: bar.previewAsked()
        }
        Item { width: 6; height: 1 }
        Tool {
            objectName: "toolTimeline"
            glyph: bar.glyphTimeline
            selected: bar.model.timeline
            tooltip: bar.model.timeline ? bar.t("Masquer la timeline") : bar.t("Timeline des animations (images clés)")
            onClicked: bar.model.toggleTimeline()
        }
        Item { width: 6; height: 1; visible: bar.model.announcement }
        PrimaryButton {
            objectName: "toolProject"
            visible: bar.model.announcement
            text: bar.t("Projeter")
            onClicked: bar.model.project()
        }
    }

    SorelMenu {
        id: insertMenu
        objectName: "insertMenu"
        SorelMenuItem {
            objectName: "insert:text"
            glyph: bar.model.kindGlyph("text")
            text: bar.t("Texte")
            hint: "T"
            onTriggered: bar.model.insert("text", false)
        }
        SorelMenu {
            id: fieldMenu
            objectName: "insert:fields"
            title: bar.t("Champ rempli à la projection")
            Instantiator {
                model: bar.model.fieldEntries
                delegate: SorelMenuItem {
                    required property var modelData
                    divider: modelData.divider === true
                    objectName: divider ? "" : "field:" + modelData.name
                    text: divider ? "" : modelData.label
                    onTriggered: { insertMenu.close(); bar.model.insertField(modelData.name) }
                }
                onObjectAdded: (index, object) => fieldMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => fieldMenu.removeItem(object)
            }
        }
        SorelMenu {
            id: shapeMenu
            objectName: "insert:shapes"
            title: bar.t("Forme")
            Instantiator {
                model: bar.model.shapeEntries
                delegate: SorelMenuItem {
                    required property var modelData
                    objectName: "shape:" + modelData.kind + (modelData.rounded ? ":rounded" : "")
                    glyph: modelData.glyph
                    text: modelData.label
                    hint: modelData.letter
                    onTriggered: { insertMenu.close(); bar.model.insert(modelData.kind, modelData.rounded) }
                }
                onObjectAdded: (index, object) => shapeMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => shapeMenu.removeItem(object)
            }
        }
        SorelMenuItem {
            objectName: "insert:spectrum"
            glyph: bar.model.kindGlyph("spectrum")
            text: bar.t("Spectre audio")
            hint: "U"
            onTriggered: bar.model.insert("spectrum", false)
        }
        SorelMenuItem {
            objectName: "insert:line"
            glyph: bar.model.kindGlyph("line")
            text: bar.t("Ligne")
            onTriggered: bar.model.insert("line", false)
        }
        SorelMenuItem {
            objectName: "insert:image"
            glyph: bar.glyphImage
            text: bar.t("Image…")
            onTriggered: bar.model.pickImage()
        }
        SorelMenuItem {
            objectName: "insert:photo"
            glyph: bar.glyphGallery
            text: bar.t("Photo intégrée (libre de droits)…")
            onTriggered: photoPicker.pick("", path => bar.model.addPhoto(path))
        }
        SorelMenuItem {
            objectName: "insert:video"
            glyph: bar.glyphVideo
            text: bar.t("Vidéo…")
            onTriggered: bar.model.pickVideo()
        }
        SorelMenu {
            id: effectMenu
            objectName: "insert:effects"
            title: bar.t("Effet animé")
            Instantiator {
                model: bar.model.effectEntries
                delegate: SorelMenuItem {
                    required property var modelData
                    objectName: "effect:" + modelData.key
                    glyph: bar.glyphSparkle
                    text: modelData.label
                    onTriggered: { insertMenu.close(); bar.model.addEffect(modelData.key) }
                }
                onObjectAdded: (index, object) => effectMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => effectMenu.removeItem(object)
            }
        }
        SorelMenuItem {
            objectName: "insert:icon"
            glyph: bar.model.kindGlyph("icon")
            text: bar.t("Icône…")
            onTriggered: iconPicker.pick("", name => bar.model.addIcon(name))
        }
    }

    IconPicker {
        id: iconPicker
        app: bar.app
        model: bar.model
    }
    PhotoPicker {
        id: photoPicker
        app: bar.app
        model: bar.model
    }

    // "Image…" and "Vidéo…" on a desktop without the file-chooser portal: our own file dialog.
    SorelFileDialog {
        id: fileDialog
        objectName: "editorFileDialog"
        folders: bar.app ? bar.app.importFolders : null
        onAccepted: if (bar.model) bar.model.answerFile(selectedFile)
        onRejected: if (bar.model) bar.model.answerFile("")
    }
    Connections {
        target: bar.model
        function onFileAsked(title, nameFilters, kind) {
            fileDialog.title = title
            fileDialog.kind = kind
            fileDialog.nameFilters = nameFilters
            fileDialog.open()
        }
    }
}
