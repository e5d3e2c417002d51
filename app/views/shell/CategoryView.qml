import QtQuick
import LaSorel
import LaSorel.Ui

// The page of a library category: the library page for a category of sermons or books, the songbook page for
// one of songbooks, the Bible page for one of Bibles, and "Catégorie introuvable" for a code the tree does not
// know. The kind is known once the library's categories are read.
Item {
    id: categoryPage
    objectName: "categoryView"
    property var app
    property string title
    property var arguments: ({})
    readonly property string code: categoryPage.arguments.category || ""
    readonly property bool known: app.categoriesKnown
    readonly property string kind: known ? app.categoryKind(code) : ""

    Loader {
        anchors.fill: parent
        sourceComponent: !categoryPage.known ? null
                         : categoryPage.kind === "cantiques" ? songbook
                         : categoryPage.kind === "bibles" ? bible
                         : categoryPage.kind === "sermons" || categoryPage.kind === "ouvrages" ? library
                         : unknown
    }
    Component {
        id: songbook
        SongbookView { app: categoryPage.app; category: categoryPage.code }
    }
    Component {
        id: bible
        BibleView { app: categoryPage.app; category: categoryPage.code }
    }
    Component {
        id: library
        LibraryView { app: categoryPage.app; title: categoryPage.title; category: categoryPage.code }
    }
    Component {
        id: unknown
        EmptyState {
            objectName: "categoryUnknown"
            title: categoryPage.app.tr("Catégorie introuvable", categoryPage.app.textRevision)
            message: categoryPage.app.tr("Elle a peut-être été supprimée ou masquée dans l'administration.",
                                         categoryPage.app.textRevision)
        }
    }
}
