import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The library page's sidebar: the title, the chosen speaker's category tabs, the filters, the order of the list
// with its count, the message list (or its notice), and the speaker picker with the list's search field. The
// list tells its model how far it is scrolled, and jumps back when a switch restores another list.
Item {
    id: sidebar
    objectName: "librarySidebar"
    property var app
    property var model

    SidebarTitle {
        id: title
        anchors { left: parent.left; right: parent.right; top: parent.top }
        text: sidebar.app.tr("Sermons et ouvrages", sidebar.app.textRevision)
    }

    Column {
        id: head
        anchors { left: parent.left; right: parent.right; top: title.bottom; leftMargin: 14; rightMargin: 14 }
        spacing: 8

        Flow {
            width: parent.width
            spacing: 6
            visible: sidebar.model !== null && sidebar.model.tabs.length > 0
            Repeater {
                model: sidebar.model ? sidebar.model.tabs : []
                delegate: Button {
                    objectName: "libraryTab:" + modelData.code
                    text: modelData.name
                    readonly property bool chosen: modelData.selected
                    leftPadding: 14
                    rightPadding: 14
                    contentItem: Text {
                        text: modelData.name
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                        color: parent.chosen ? "white" : Theme.text
                    }
                    background: Rectangle {
                        implicitHeight: 30
                        radius: 15
                        color: parent.chosen ? Theme.accent : Theme.accentSoft
                    }
                    onClicked: sidebar.model.chooseTab(modelData.code)
                }
            }
        }
        Skeleton {
            objectName: "libraryTabsLoading"
            visible: sidebar.model !== null && !sidebar.model.hasState && sidebar.model.error === ""
            Row {
                spacing: 6
                Repeater {
                    model: 3
                    SkeletonBox { boxWidth: 72; height: 28; radius: 14 }
                }
            }
        }

        LibraryFilters {
            width: parent.width
            app: sidebar.app
            model: sidebar.model
        }

        Item {
            width: parent.width
            height: 32
            Button {
                id: sortButton
                objectName: "librarySortButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                leftPadding: 4
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: sidebar.app.tr("Ordre de la liste", sidebar.app.textRevision)
                contentItem: Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sidebar.model ? sidebar.model.sortLabel : ""
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.text
                    }
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Glyphs.caretDown
                        size: 11
                        color: Theme.muted
                    }
                }
                onClicked: sortMenu.visible ? sortMenu.close() : sortMenu.popup(sortButton, 0, sortButton.height)
            }
            Text {
                objectName: "libraryCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: sidebar.model ? sidebar.model.countText : ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.muted
            }
            SorelMenu {
                id: sortMenu
                objectName: "librarySortMenu"
                Instantiator {
                    model: sidebar.model ? sidebar.model.sorts : []
                    delegate: SorelMenuItem {
                        objectName: "librarySort:" + modelData.name
                        text: modelData.label
                        markable: true
                        marked: modelData.current
                        onTriggered: sidebar.model.setSort(modelData.name)
                    }
                    onObjectAdded: (index, object) => sortMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => sortMenu.removeItem(object)
                }
            }
        }
    }

    AsyncView {
        id: listView
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: bar.top; topMargin: 4 }
        hasValue: sidebar.model !== null && sidebar.model.hasState
        value: hasValue
        error: sidebar.model ? sidebar.model.error : ""
        loadingView: Component { SkeletonList { rows: 10; withSquare: false } }
        delegate: Component {
            Item {
                property var value
                readonly property string listCase: sidebar.model.listCase
                SidebarEmpty {
                    objectName: "libraryNotice:" + parent.listCase
                    anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 24 }
                    visible: parent.listCase !== "rows"
                    glyph: parent.listCase === "noCategory" ? Glyphs.folder
                         : parent.listCase === "noResult" ? Glyphs.search : Glyphs.bookOpen
                    title: parent.listCase === "noCategory" ? sidebar.app.tr("Aucune catégorie", sidebar.app.textRevision)
                         : parent.listCase === "notInstalled" ? sidebar.app.tr("Rien dans cette langue", sidebar.app.textRevision)
                         : parent.listCase === "nothingHere" ? sidebar.app.tr("Rien ici", sidebar.app.textRevision)
                         : sidebar.app.tr("Aucun résultat", sidebar.app.textRevision)
                    message: parent.listCase === "notInstalled" ? sidebar.model.notInstalledText
                           : parent.listCase === "nothingHere" ? sidebar.app.tr("Aucun contenu de cet orateur dans cette catégorie.", sidebar.app.textRevision)
                           : parent.listCase === "noResult" ? sidebar.app.tr("Aucun titre ne correspond à ces filtres.", sidebar.app.textRevision)
                           : ""
                    Button {
                        objectName: "libraryClearFilters"
                        visible: sidebar.model.listCase === "noResult"
                        text: sidebar.app.tr("Effacer les filtres", sidebar.app.textRevision)
                        onClicked: sidebar.model.clearFilters()
                    }
                }
                ListView {
                    id: messageList
                    objectName: "libraryMessages"
                    anchors.fill: parent
                    visible: parent.listCase === "rows"
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: sidebar.model.messages
                    ScrollBar.vertical: ScrollBar {}
                    delegate: SidebarRow {
                        id: row
                        objectName: "libraryMessage:" + index
                        width: messageList.width
                        title: model.title
                        subtitle: model.details
                        selected: model.selected
                        titleLines: 2
                        readonly property string place: model.place
                        trailing: place === "" ? null : placeLabel
                        Component {
                            id: placeLabel
                            Text {
                                text: row.place
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: row.selected ? Theme.onSelection : Theme.muted
                            }
                        }
                        onTapped: sidebar.model.openMessage(index)
                    }
                    function report() { sidebar.model.setListOffset(visible ? contentY - originY : -1) }
                    onContentYChanged: report()
                    onVisibleChanged: report()
                    Component.onDestruction: if (sidebar.model) sidebar.model.setListOffset(-1)
                    // A switch brought back this list's offset: applied once the rows of the new list are laid out.
                    property real restoring: -1
                    function restore() {
                        if (restoring < 0)
                            return
                        const extent = Math.max(0, contentHeight - height)
                        contentY = originY + Math.max(0, Math.min(restoring, extent))
                        restoring = -1
                    }
                    Connections {
                        target: sidebar.model
                        function onRestoreOffset(offset) {
                            messageList.restoring = offset
                            Qt.callLater(messageList.restore)
                        }
                    }
                }
            }
        }
    }

    SpeakerBar {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: implicitHeight
        app: sidebar.app
        model: sidebar.model
    }
}
