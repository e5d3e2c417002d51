import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The items of a chorale, ensemble or other agenda, one row each, page by page: a row is dragged by its handle
// to another place of the page, projected, opened by a click, or acted on through its menu.
Item {
    id: preview
    objectName: "agendaPreviewView"
    property var app
    property var model
    readonly property var agenda: model.agenda
    readonly property bool chorale: agenda.kind === "chorale"
    readonly property var pager: model.pager
    readonly property int rowPitch: chorale ? 64 + 10 : 44

    function openMenu(index, item, x, y) {
        itemMenu.index = index
        itemMenu.showAt(item, x, y, preview.model.itemMenu(index))
    }
    ActionMenu {
        id: itemMenu
        property int index: -1
        onChosen: (action) => preview.model.runItemAction(index, action)
    }
    component PageButton: AbstractButton {
        id: pageButton
        property string label: ""
        property string glyph: ""
        property bool selected: false
        implicitWidth: 34
        implicitHeight: 26
        background: Rectangle { radius: 13; color: pageButton.selected ? Theme.accent : "transparent"; border.color: Theme.border }
        contentItem: Item {
            Text {
                anchors.centerIn: parent
                visible: pageButton.label !== ""
                text: pageButton.label
                font.pixelSize: 12; font.weight: Font.DemiBold
                color: pageButton.selected ? "white" : Theme.text
                textFormat: Text.PlainText
            }
            GlyphIcon {
                anchors.centerIn: parent
                visible: pageButton.glyph !== ""
                glyph: pageButton.glyph
                size: 14
                color: pageButton.enabled ? Theme.text : Theme.disabled
            }
        }
    }
    SlideReveal {
        id: reveal
        flickable: scroller
        itemOf: (slide) => {
            const row = rowRepeater.itemAt(slide - preview.pager.first)
            return row && row.modelData.index === slide ? row : null
        }
    }
    Connections {
        target: preview.model
        function onRevealSlide(slide) { reveal.show(slide) }
    }

    EmptyState {
        anchors.fill: parent
        visible: preview.agenda.itemCount === 0
        title: preview.app.tr("Agenda vide", preview.app.textRevision)
        message: preview.app.tr(preview.agenda.kind === "chorale"
            ? "Ajoutez des partitions par un clic droit dans Partitions solfa (« Ajouter à … »), ou des cantiques par un clic droit dans les recueils."
            : preview.agenda.kind === "ensemble"
            ? "Ajoutez des cantiques par un clic droit dans les recueils (« Ajouter à … »)."
            : "Écrivez les éléments en mode Modifier, ou ajoutez-les par un clic droit dans la Bible, les sermons, les ouvrages ou les cantiques.",
            preview.app.textRevision)
    }

    Flickable {
        id: scroller
        objectName: "agendaPreviewScroller"
        anchors { left: parent.left; top: parent.top; bottom: pagerRow.top; bottomMargin: 8 }
        width: Math.min(parent.width, preview.chorale ? 980 : 640)
        visible: preview.agenda.itemCount > 0
        clip: true
        contentHeight: list.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: list
            width: scroller.width
            spacing: preview.chorale ? 10 : 0
            Text {
                visible: preview.chorale
                font.pixelSize: 12
                color: Theme.muted
                textFormat: Text.PlainText
                text: preview.app.tr(preview.agenda.itemCount <= 1 ? "{n} élément" : "{n} éléments",
                                     preview.app.textRevision, { n: preview.agenda.itemCount })
            }
            // The column titles of the table, which follow the agenda's kind.
            RowLayout {
                visible: !preview.chorale
                width: parent.width
                height: 32
                spacing: 8
                Item { Layout.preferredWidth: 24 }
                Repeater {
                    model: preview.agenda.columns ?? []
                    Text {
                        required property string modelData
                        required property int index
                        objectName: "agendaColumn:" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: [1, 5, 2, 1][index]
                        horizontalAlignment: index === 3 ? Text.AlignHCenter : Text.AlignLeft
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.muted
                        textFormat: Text.PlainText
                        text: preview.app.tr(modelData, preview.app.textRevision)
                    }
                }
                Item { Layout.preferredWidth: preview.model.projectionMode ? 72 : 36 }
            }
            Repeater {
                id: rowRepeater
                model: preview.model.rows
                delegate: Item {
                    id: rowItem
                    objectName: "élément " + modelData.index
                    required property var modelData
                    required property int index
                    width: list.width
                    height: preview.chorale ? 64 : 44
                    z: handleArea.drag.active || handleArea.pressed ? 2 : 1
                    property real shift: 0
                    Rectangle {
                        id: surface
                        width: parent.width
                        height: parent.height
                        y: rowItem.shift
                        radius: preview.chorale ? 10 : 0
                        color: modelData.onScreen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                             : preview.chorale ? Theme.surface : "transparent"
                        Rectangle {
                            visible: !preview.chorale
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 1
                            color: Theme.border
                        }
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: (mouse) => {
                                if (mouse.button === Qt.RightButton)
                                    preview.openMenu(modelData.index, surface, mouse.x, mouse.y)
                                else
                                    preview.model.openItem(modelData.index)
                            }
                        }
                        RowLayout {
                            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
                            spacing: 8
                            // The drag handle: the row follows the pointer and lands where it is let go.
                            Item {
                                objectName: "dragHandle:" + modelData.index
                                Layout.preferredWidth: 24
                                Layout.fillHeight: true
                                // The three dots turned upright.
                                GlyphIcon { anchors.centerIn: parent; glyph: "\ue1fe"; rotation: 90; size: 16; color: Theme.muted }
                                ToolTip.visible: handleArea.containsMouse && !handleArea.pressed
                                ToolTip.text: preview.app.tr("Glisser pour déplacer", preview.app.textRevision)
                                MouseArea {
                                    id: handleArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                                    preventStealing: true
                                    property real startY: 0
                                    onPressed: (mouse) => startY = mapToItem(list, mouse.x, mouse.y).y
                                    onPositionChanged: (mouse) => {
                                        if (pressed)
                                            rowItem.shift = mapToItem(list, mouse.x, mouse.y).y - startY
                                    }
                                    onReleased: {
                                        const rows = rowRepeater.count
                                        const target = Math.max(0, Math.min(rows - 1,
                                            rowItem.index + Math.round(rowItem.shift / preview.rowPitch)))
                                        rowItem.shift = 0
                                        if (target !== rowItem.index)
                                            preview.model.moveItem(preview.pager.first + rowItem.index,
                                                                   preview.pager.first + target)
                                    }
                                    onCanceled: rowItem.shift = 0
                                }
                            }
                            GlyphIcon {
                                visible: preview.chorale
                                glyph: modelData.isScore ? "\ue340" : "\ue33c"
                                size: 18
                                color: Theme.accent
                            }
                            // Song table cells.
                            Text {
                                visible: !preview.chorale
                                Layout.fillWidth: true; Layout.preferredWidth: 1
                                font.pixelSize: 13; color: Theme.muted; elide: Text.ElideRight; textFormat: Text.PlainText
                                text: modelData.number
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 5
                                spacing: 2
                                Text {
                                    objectName: "rowTitle:" + modelData.index
                                    Layout.fillWidth: true
                                    font.pixelSize: preview.chorale ? 15 : 13
                                    font.weight: modelData.onScreen || modelData.current ? Font.Bold
                                               : preview.chorale ? Font.DemiBold : Font.Normal
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    textFormat: Text.PlainText
                                    text: modelData.title
                                }
                                Text {
                                    visible: preview.chorale
                                    Layout.fillWidth: true
                                    font.family: "monospace"
                                    font.pixelSize: 12
                                    color: Theme.muted
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: modelData.subtitle
                                }
                            }
                            Text {
                                visible: !preview.chorale
                                Layout.fillWidth: true; Layout.preferredWidth: 2
                                font.pixelSize: 13; color: Theme.muted; elide: Text.ElideRight; textFormat: Text.PlainText
                                text: modelData.songbook
                            }
                            Text {
                                Layout.fillWidth: !preview.chorale
                                Layout.preferredWidth: 1
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: preview.chorale ? 12 : 13
                                textFormat: Text.PlainText
                                color: modelData.projectedCount === 0 ? Theme.muted : Theme.accent
                                text: !preview.chorale ? modelData.projected
                                    : modelData.projectedCount === 0 ? preview.app.tr("Pas encore projeté", preview.app.textRevision)
                                    : preview.app.tr("Projeté {n}× · {heure}", preview.app.textRevision,
                                                     { n: modelData.projectedCount, heure: modelData.lastTime })
                            }
                            ToolIconButton {
                                objectName: "projectItem:" + modelData.index
                                visible: preview.model.projectionMode
                                size: 32
                                glyph: Glyphs.monitorPlay
                                selected: modelData.onScreen
                                tooltip: preview.app.tr("Projeter", preview.app.textRevision)
                                onClicked: preview.model.projectItem(modelData.index)
                            }
                            ToolIconButton {
                                id: moreButton
                                objectName: "itemMore:" + modelData.index
                                size: 32
                                glyph: "\ue1fe"
                                tooltip: preview.app.tr("Plus", preview.app.textRevision)
                                onClicked: preview.openMenu(modelData.index, moreButton, moreButton.width / 2,
                                                            moreButton.height / 2)
                            }
                            ToolIconButton {
                                visible: preview.chorale
                                size: 32
                                glyph: "\ue4a6"
                                tooltip: preview.app.tr("Retirer de l'agenda", preview.app.textRevision)
                                onClicked: preview.model.removeItem(modelData.index)
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        id: pagerRow
        visible: preview.agenda.itemCount > 0
        anchors { left: parent.left; bottom: parent.bottom }
        width: scroller.width
        spacing: 4
        PageButton {
            objectName: "previousPage"
            glyph: "\ue138"
            enabled: preview.pager.page >= 1
            onClicked: preview.model.setPage(preview.pager.page - 1)
        }
        Repeater {
            model: preview.pager.numbers
            PageButton {
                objectName: modelData < 0 ? "" : "page:" + modelData
                label: modelData < 0 ? "…" : String(modelData + 1)
                enabled: modelData >= 0
                selected: modelData === preview.pager.page
                onClicked: preview.model.setPage(modelData)
            }
        }
        PageButton {
            objectName: "nextPage"
            glyph: "\ue13a"
            enabled: preview.pager.page < preview.pager.pages - 1
            onClicked: preview.model.setPage(preview.pager.page + 1)
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "pageRange"
            font.pixelSize: 12; color: Theme.muted; textFormat: Text.PlainText
            text: preview.pager.range
        }
        PlainComboBox {
            objectName: "pageSize"
            model: [5, 10, 20, 50]
            currentIndex: Math.max(0, [5, 10, 20, 50].indexOf(preview.pager.pageSize))
            displayText: preview.app.tr("{n} par page", preview.app.textRevision, { n: preview.pager.pageSize })
            onActivated: (index) => preview.model.setPageSize([5, 10, 20, 50][index])
        }
    }
}
