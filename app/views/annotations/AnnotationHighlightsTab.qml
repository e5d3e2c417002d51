import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The highlights, filtered by category chips; a card opens where the highlight was made.
Item {
    id: tab
    property var app
    property var model

    Flow {
        id: chips
        objectName: "categoryChips"
        width: parent.width
        spacing: 8
        AnnotationChip {
            objectName: "chip:all"
            text: tab.app.tr("Toutes", tab.app.textRevision)
            selected: tab.model.filter === ""
            onClicked: tab.model.setFilter("")
        }
        Repeater {
            model: tab.model.categories
            AnnotationChip {
                objectName: "chip:" + modelData.guid
                text: modelData.name
                dot: modelData.color
                selected: tab.model.filter === modelData.guid
                onClicked: tab.model.setFilter(modelData.guid)
            }
        }
    }
    EmptyState {
        anchors { left: parent.left; right: parent.right; top: chips.bottom; bottom: parent.bottom }
        visible: tab.model.highlights.length === 0
        title: tab.app.tr("Aucun surlignage", tab.app.textRevision)
        message: tab.app.tr("Dans un message, cliquez sur des phrases puis choisissez une couleur.", tab.app.textRevision)
    }
    ListView {
        id: list
        objectName: "highlightList"
        anchors { left: parent.left; right: parent.right; top: chips.bottom; bottom: parent.bottom; topMargin: 12 }
        visible: tab.model.highlights.length > 0
        clip: true
        spacing: 6
        model: tab.model.highlights
        delegate: AnnotationCard {
            objectName: "highlight:" + index
            width: list.width
            app: tab.app
            title: modelData.title
            subtitle: modelData.subtitle
            barColor: modelData.hasColor ? modelData.color : "transparent"
            onOpened: tab.model.openHighlight(index)
            onDeleted: tab.model.deleteHighlight(index)
        }
    }
}
