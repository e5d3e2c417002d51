import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The annotations page: highlights (by category), notes and highlight categories of the profile, in three tabs.
Item {
    id: view
    objectName: "annotationsView"
    property var app
    property var model: null
    Component.onCompleted: model = app.openPage("annotations")

    PageHeader {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        title: view.app.tr("Annotations", view.app.textRevision)
        subtitle: view.app.tr("Surlignages, notes et catégories", view.app.textRevision)
    }
    TabBar {
        id: tabs
        objectName: "annotationTabs"
        anchors { left: parent.left; top: header.bottom; leftMargin: 24; topMargin: 12 }
        background: Item {}
        Repeater {
            model: [{ label: "Surlignages", glyph: "\ue32a" }, { label: "Notes", glyph: "\ue34c" },
                    { label: "Catégories", glyph: "\ue4a0" }]
            TabButton {
                id: tab
                objectName: "annotationTab:" + index
                width: implicitWidth
                text: view.app.tr(modelData.label, view.app.textRevision)
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 2
                        color: tab.checked ? Theme.accent : "transparent"
                    }
                }
                contentItem: Row {
                    spacing: 6
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: modelData.glyph
                        size: 16
                        color: tab.checked ? Theme.accent : Theme.muted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        font.weight: tab.checked ? Font.DemiBold : Font.Normal
                        color: tab.checked ? Theme.text : Theme.muted
                        text: tab.text
                    }
                }
            }
        }
    }
    AsyncView {
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom; margins: 24 }
        visible: view.model !== null
        hasValue: view.model !== null && !view.model.loading && view.model.error === ""
        loading: view.model === null || view.model.loading
        error: view.model ? view.model.error : ""
        loadingView: Component { SkeletonList { rows: 8 } }
        delegate: Component {
            StackLayout {
                property var value
                currentIndex: tabs.currentIndex
                AnnotationHighlightsTab { app: view.app; model: view.model }
                AnnotationNotesTab { app: view.app; model: view.model }
                AnnotationCategoriesTab { app: view.app; model: view.model }
            }
        }
    }
}
