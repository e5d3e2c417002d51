import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The sidebar of the Bible page: the menu of Bibles, the installed versions and the book list of the open Bible.
Item {
    id: sidebar
    objectName: "bibleSidebar"
    property var app
    property var model
    signal serverBiblesAsked()
    signal importAsked()

    SidebarTitle {
        id: title
        anchors { left: parent.left; right: parent.right; top: parent.top }
        text: sidebar.app.tr("Bible", sidebar.app.textRevision)
        ToolIconButton {
            id: menuButton
            objectName: "bibleMenuButton"
            glyph: "\ue1fe"
            tooltip: sidebar.app.tr("Gérer les Bibles", sidebar.app.textRevision)
            onClicked: menu.opened ? menu.close() : menu.popup(menuButton, 0, menuButton.height)
            SorelMenu {
                id: menu
                objectName: "bibleMenu"
                SorelMenuItem {
                    objectName: "bibleMenu:server"
                    text: sidebar.app.tr("Bibles du serveur…", sidebar.app.textRevision)
                    onTriggered: sidebar.serverBiblesAsked()
                }
                SorelMenuItem {
                    objectName: "bibleMenu:import"
                    text: sidebar.app.tr("Importer une Bible…", sidebar.app.textRevision)
                    onTriggered: sidebar.importAsked()
                }
                SorelMenuItem {
                    objectName: "bibleMenu:delete"
                    visible: sidebar.model.hasBible
                    height: visible ? implicitHeight : 0
                    text: sidebar.app.tr("Supprimer « {nom} » de ce poste", sidebar.app.textRevision,
                                         { nom: sidebar.model.bibleName })
                    onTriggered: sidebar.model.removeOpenBible()
                }
            }
        }
    }

    SkeletonList {
        anchors { left: parent.left; right: parent.right; top: title.bottom }
        visible: sidebar.model.loading
        rows: 12
    }

    SidebarEmpty {
        anchors { left: parent.left; right: parent.right; top: title.bottom; bottom: parent.bottom }
        visible: !sidebar.model.loading && sidebar.model.bibles.length === 0
        title: sidebar.app.tr("Aucune version", sidebar.app.textRevision)
        message: sidebar.app.tr("Installez une Bible avec le menu ⋮ ci-dessus.", sidebar.app.textRevision)
    }

    Column {
        id: versions
        anchors { left: parent.left; right: parent.right; top: title.bottom }
        visible: !sidebar.model.loading && sidebar.model.bibles.length > 0
        GroupLabel { width: parent.width; text: sidebar.app.tr("Versions", sidebar.app.textRevision) }
        ListView {
            id: versionList
            objectName: "bibleVersions"
            width: parent.width
            height: Math.min(contentHeight, 230)
            clip: true
            interactive: contentHeight > height
            model: sidebar.model.bibles
            delegate: SidebarRow {
                objectName: "bibleVersion:" + modelData.code
                width: versionList.width
                title: modelData.name
                selected: modelData.selected
                leading: Component { BibleCodeBadge { text: modelData.badge; selected: modelData.selected } }
                onTapped: sidebar.model.selectBible(modelData.code)
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.border }
    }

    BibleBookList {
        anchors { left: parent.left; right: parent.right; top: versions.bottom; bottom: parent.bottom; topMargin: 8 }
        visible: versions.visible
        app: sidebar.app
        model: sidebar.model
    }
}
