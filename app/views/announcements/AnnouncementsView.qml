import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The announcements page: the folders in the sidebar, the announcements of the folder shown as live thumbnails
// in groups, the header's projection and editing buttons, and the tile width at the bottom.
Item {
    id: view
    objectName: "announcementsView"
    property var app
    property var model: null
    Component.onCompleted: model = app.openPage("announcements")

    // A dialog asking for a name; `done` receives the text, or null when cancelled.
    function askName(title, initial, done) {
        nameDialog.title = title
        nameField.text = initial || ""
        nameDialog.done = done
        nameDialog.open()
        nameField.forceActiveFocus()
    }
    function confirm(title, message, done) {
        confirmDialog.title = title
        confirmText.text = message
        confirmDialog.done = done
        confirmDialog.open()
    }
    function tileMenu(id, item, x, y) {
        menu.target = id
        menu.showAt(item, x, y, view.model.menu(id))
    }

    SectionLayout {
        anchors.fill: parent
        visible: view.model !== null
        sidebar: Item {
            anchors.fill: parent
            SidebarTitle {
                id: sideTitle
                anchors { left: parent.left; right: parent.right; top: parent.top }
                text: view.app.tr("Annonces", view.app.textRevision)
                Row {
                    ToolIconButton {
                        objectName: "newFolder"
                        size: 30
                        glyph: "\ue256"
                        tooltip: view.app.tr("Nouveau dossier", view.app.textRevision)
                        onClicked: view.askName(view.app.tr("Nouveau dossier", view.app.textRevision), "",
                                                (name) => { if (name !== null) view.model.newFolder(name) })
                    }
                    ToolIconButton {
                        objectName: "sidebarNewAnnouncement"
                        size: 30
                        glyph: "\ue3d4"
                        tooltip: view.app.tr("Nouvelle annonce", view.app.textRevision)
                        onClicked: view.model.newAnnouncement()
                    }
                }
            }
            Flickable {
                anchors { left: parent.left; right: parent.right; top: sideTitle.bottom; bottom: parent.bottom }
                clip: true
                contentHeight: sideColumn.implicitHeight
                Column {
                    id: sideColumn
                    width: parent.width
                    SidebarRow {
                        objectName: "allAnnouncements"
                        width: parent.width
                        title: view.app.tr("Toutes les annonces", view.app.textRevision)
                        subtitle: view.model.sidebar.all
                        selected: view.model.sidebar.allShown
                        onTapped: view.model.showAll()
                    }
                    SidebarRow {
                        objectName: "outsideAnnouncements"
                        visible: view.model.sidebar.outside >= 1
                        width: parent.width
                        title: view.app.tr("Hors dossier", view.app.textRevision)
                        subtitle: view.model.sidebar.outside
                        selected: view.model.sidebar.outsideShown
                        onTapped: view.model.showOutside()
                    }
                    GroupLabel { width: parent.width; text: view.app.tr("Dossiers", view.app.textRevision) }
                    Repeater {
                        model: view.model.sidebar.folders
                        SidebarRow {
                            id: folderRow
                            objectName: "folder:" + modelData.name
                            width: sideColumn.width
                            title: modelData.name
                            subtitle: modelData.count
                            selected: modelData.shown
                            leading: Component { GlyphIcon { glyph: Glyphs.folder; size: 18; filled: modelData.shown; color: Theme.accent } }
                            onTapped: view.model.showFolder(modelData.name)
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: (point) => {
                                    folderMenu.folder = modelData.name
                                    folderMenu.popup(folderRow, point.position.x, point.position.y)
                                }
                            }
                        }
                    }
                    Text {
                        width: parent.width - 40
                        x: 20
                        topPadding: 12
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.muted
                        textFormat: Text.PlainText
                        text: view.app.tr("Clic droit sur un dossier : renommer, supprimer. Clic droit sur une annonce : projeter, éditer, dupliquer, déplacer.", view.app.textRevision)
                    }
                }
            }
        }

        Item {
            id: announcementsPane
            anchors.fill: parent
            // "Mes annonces" or the catalogue's announcements, shared with every page of that kind.
            readonly property var catalogue: view.app.newCatalogue("announcement", announcementsPane)
            ContentSourceSwitch {
                id: announcementsSource
                anchors { left: parent.left; top: parent.top; leftMargin: 16; topMargin: 12 }
                app: view.app
                catalogue: announcementsPane.catalogue
                localLabel: "Mes annonces"
            }
            Loader {
                objectName: "announcementsCatalogue"
                anchors { left: parent.left; right: parent.right; top: announcementsSource.bottom; bottom: parent.bottom; topMargin: 8 }
                active: announcementsPane.catalogue.catalogueShown
                sourceComponent: CatalogueGrid { app: view.app; catalogue: announcementsPane.catalogue }
            }
        Item {
            anchors { left: parent.left; right: parent.right; top: announcementsSource.bottom; bottom: parent.bottom }
            visible: !announcementsPane.catalogue.catalogueShown
            RowLayout {
                id: header
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 8
                GlyphIcon { glyph: "\ue4aa"; size: 20; color: Theme.accent }
                Text {
                    objectName: "announcementsTitle"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                    textFormat: Text.PlainText
                    text: view.model.title
                }
                ToolIconButton {
                    objectName: "previewAnnouncement"
                    glyph: "\ue6a2"
                    actionable: view.model.hasSelection
                    tooltip: view.app.tr("Aperçu des animations", view.app.textRevision)
                    onClicked: motionPreview.play(view.model.selectedMotionPreview())
                }
                ToolIconButton {
                    objectName: "clearAnnouncement"
                    glyph: Glyphs.eyeSlash
                    actionable: view.model.onScreen
                    tooltip: view.app.tr("Retirer l'annonce de l'écran", view.app.textRevision)
                    onClicked: view.model.clearScreen()
                }
                Button {
                    objectName: "editAnnouncement"
                    enabled: view.model.hasSelection
                    text: view.app.tr("Éditer", view.app.textRevision)
                    onClicked: view.model.editSelected()
                }
                PrimaryButton {
                    objectName: "projectAnnouncement"
                    enabled: view.model.hasSelection
                    text: view.app.tr("Projeter", view.app.textRevision)
                    onClicked: view.model.projectSelected()
                }
            }
            EmptyState {
                anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: bottomBar.top }
                visible: view.model.empty
                title: view.app.tr("Aucune annonce ici", view.app.textRevision)
                message: view.app.tr("Créez-en une avec « + », ou déplacez-en une dans ce dossier.", view.app.textRevision)
            }
            AnnouncementsGrid {
                id: grid
                anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: bottomBar.top; topMargin: 8 }
                visible: !view.model.empty
                app: view.app
                page: view.model
                onMenuAsked: (id, item, x, y) => view.tileMenu(id, item, x, y)
            }
            Rectangle {
                id: bottomBar
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 46
                color: "transparent"
                Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }
                RowLayout {
                    anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                    spacing: 8
                    ToolIconButton {
                        objectName: "newAnnouncement"
                        size: 32
                        glyph: "\ue3d4"
                        tooltip: view.app.tr("Nouvelle annonce", view.app.textRevision)
                        onClicked: view.model.newAnnouncement()
                    }
                    GlyphIcon {
                        glyph: Glyphs.monitorPlay
                        size: 18
                        filled: view.model.live
                        color: view.model.live ? Theme.accent : Theme.muted
                    }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.muted
                        textFormat: Text.PlainText
                        text: view.model.live
                              ? view.app.tr("Projection en cours : un clic projette l'annonce.", view.app.textRevision)
                              : view.app.tr("Projection arrêtée : un clic choisit l'annonce (« Projeter » pour l'afficher).", view.app.textRevision)
                    }
                    GlyphIcon { glyph: "\ue4aa"; size: 16; color: Theme.muted }
                    SorelSlider {
                        objectName: "tileWidth"
                        Layout.preferredWidth: 180
                        from: 180
                        to: 560
                        value: Math.max(180, Math.min(560, view.model.tileWidth))
                        onMoved: view.model.setTileWidth(value)
                    }
                }
            }
        }
        }
    }

    ActionMenu {
        id: menu
        property string target: ""
        onChosen: (action) => {
            const id = target
            if (action === "rename") {
                view.askName(view.app.tr("Renommer l'annonce", view.app.textRevision), view.model.nameOf(id),
                             (name) => { if (name !== null) view.model.rename(id, name) })
            } else if (action === "remove") {
                view.confirm(view.app.tr("Supprimer l'annonce ?", view.app.textRevision),
                             view.app.tr("« {nom} » sera supprimée.", view.app.textRevision, { nom: view.model.nameOf(id) }),
                             (yes) => { if (yes) view.model.remove(id) })
            } else if (action === "preview") {
                motionPreview.play(view.model.motionPreview(id))
            } else {
                view.model.runMenu(id, action)
            }
        }
    }
    SorelMenu {
        id: folderMenu
        property string folder: ""
        SorelMenuItem {
            objectName: "renameFolder"
            text: view.app.tr("Renommer", view.app.textRevision)
            onTriggered: {
                const folder = folderMenu.folder
                view.askName(view.app.tr("Renommer le dossier", view.app.textRevision), folder,
                             (name) => { if (name !== null) view.model.renameFolder(folder, name) })
            }
        }
        SorelMenuItem {
            objectName: "removeFolder"
            text: view.app.tr("Supprimer le dossier et ses annonces", view.app.textRevision)
            onTriggered: {
                const folder = folderMenu.folder
                view.confirm(view.app.tr("Supprimer le dossier ?", view.app.textRevision),
                             view.app.tr("« {dossier} » et toutes ses annonces seront supprimés.", view.app.textRevision,
                                         { dossier: folder }),
                             (yes) => { if (yes) view.model.removeFolder(folder) })
            }
        }
    }
    MotionPreviewDialog {
        id: motionPreview
        app: view.app
    }
    SorelDialog {
        id: nameDialog
        objectName: "nameDialog"
        property var done: null
        modal: true
        width: 360
        anchors.centerIn: Overlay.overlay
        onClosed: {
            nameField.focus = false
            if (done) { const d = done; done = null; d(null) }
        }
        function answer(value) {
            const d = done
            done = null
            close()
            if (d) d(value)
        }
        ColumnLayout {
            anchors.fill: parent
            Label { text: view.app.tr("Nom", view.app.textRevision) }
            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                onAccepted: nameDialog.answer(text)
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { flat: true; text: view.app.tr("Annuler", view.app.textRevision); onClicked: nameDialog.answer(null) }
                PrimaryButton { objectName: "nameOk";text: "OK"; onClicked: nameDialog.answer(nameField.text) }
            }
        }
    }
    SorelDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        property var done: null
        modal: true
        anchors.centerIn: Overlay.overlay
        onClosed: if (done) { const d = done; done = null; d(false) }
        function answer(value) {
            const d = done
            done = null
            close()
            if (d) d(value)
        }
        ColumnLayout {
            anchors.fill: parent
            Label { id: confirmText; wrapMode: Text.WordWrap; Layout.maximumWidth: 380 }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { flat: true; text: view.app.tr("Annuler", view.app.textRevision); onClicked: confirmDialog.answer(false) }
                PrimaryButton { objectName: "confirmYes";text: view.app.tr("Supprimer", view.app.textRevision); onClicked: confirmDialog.answer(true) }
            }
        }
    }
}
