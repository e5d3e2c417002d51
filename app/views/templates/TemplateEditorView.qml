import QtQuick
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The template editor, of slide templates ("/modeles") or of announcements ("/annonces/editeur"): its content
// follows the switch between the profile's own templates ("Mes modèles", "Mes annonces") and the catalogue's of
// the same kind. The canvas comes with a later version: until then the profile's side keeps the page's note.
Item {
    id: view
    objectName: "templateEditorView"
    property var app
    property var arguments: ({})
    property string title
    property string note
    readonly property bool announcements: !!view.arguments.announcement
    function t(text) { return view.app.tr(text, view.app.textRevision) }

    ContentSourceView {
        anchors.fill: parent
        app: view.app
        kind: view.announcements ? "announcement" : "template"
        localLabel: view.announcements ? "Mes annonces" : "Mes modèles"
        local: Component {
            Item {
                objectName: "myTemplates"
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: view.title
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 28
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: view.note
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
