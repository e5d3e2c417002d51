import QtQuick
import LaSorel

// The page of a library category: the songbook page for a category of songbooks, the Bible page for one of
// Bibles; the other kinds have no page yet. The kind is known once the library's categories are read.
Item {
    id: categoryPage
    objectName: "categoryView"
    property var app
    property string title
    property var arguments: ({})
    readonly property string code: categoryPage.arguments.category || ""
    readonly property string kind: app.categoriesKnown ? app.categoryKind(code) : ""

    Loader {
        anchors.fill: parent
        sourceComponent: categoryPage.kind === "cantiques" ? songbook
                         : categoryPage.kind === "bibles" ? bible
                         : categoryPage.kind === "" ? null : other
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
        id: other
        PlaceholderPage {
            title: categoryPage.title
            note: categoryPage.app.tr("Cette page arrive dans une prochaine version de {app}.", categoryPage.app.textRevision,
                                  { app: "La Sorel" })
            pageName: "CategoryView"
            arguments: categoryPage.arguments
        }
    }
}
