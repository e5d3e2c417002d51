import QtQuick
import LaSorel.Ui

// The view of a value that loads: the delegate over the value (also over the last value while it reloads), the
// error in place of everything, else the loading view or a page placeholder. The delegate reads `value`.
Item {
    id: view
    property var value
    property bool hasValue: false
    property bool loading: false
    property string error
    property Component delegate
    property Component loadingView

    readonly property string shows: error !== "" ? "error" : hasValue ? "value" : "loading"

    Loader {
        id: valueLoader
        objectName: "asyncValue"
        anchors.fill: parent
        active: view.shows === "value"
        sourceComponent: view.delegate
        onLoaded: item.value = Qt.binding(() => view.value)
    }
    EmptyState {
        objectName: "asyncError"
        anchors.fill: parent
        visible: view.shows === "error"
        glyph: Glyphs.warning
        title: Texts.tr("Une erreur est survenue", Texts.revision)
        message: view.error
    }
    Loader {
        objectName: "asyncLoading"
        anchors.fill: parent
        active: view.shows === "loading"
        sourceComponent: view.loadingView ? view.loadingView : pagePlaceholder
    }
    Component {
        id: pagePlaceholder
        Item {
            SkeletonParagraphs {
                anchors { fill: parent; leftMargin: 32; topMargin: 28; rightMargin: 32; bottomMargin: 24 }
                padding: 0
                paragraphs: 4
                linesPerParagraph: 4
                withTitle: true
                lineHeight: 12
                maxWidth: 700
            }
        }
    }
}
