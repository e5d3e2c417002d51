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
    Component.onCompleted: model = app.newAnnotationsPage()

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
        Repeater {
            model: ["Surlignages", "Notes", "Catégories"]
            TabButton {
                objectName: "annotationTab:" + index
                width: implicitWidth
                text: view.app.tr(modelData, view.app.textRevision)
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
