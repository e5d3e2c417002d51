import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The agendas of the profile grouped by kind, the current one selected; the + button creates one.
Item {
    id: sidebar
    property var app
    property var model
    signal newAsked()

    SidebarTitle {
        id: title
        anchors { left: parent.left; right: parent.right; top: parent.top }
        text: sidebar.app.tr("Agendas", sidebar.app.textRevision)
        ToolIconButton {
            objectName: "sidebarNewAgenda"
            glyph: "\ue3d4"
            size: 30
            tooltip: sidebar.app.tr("Nouvel agenda", sidebar.app.textRevision)
            onClicked: sidebar.newAsked()
        }
    }
    SidebarEmpty {
        anchors { left: parent.left; right: parent.right; top: title.bottom; topMargin: 24 }
        visible: !sidebar.model.hasAgendas
        glyph: "\ue10a"
        title: sidebar.app.tr("Aucun agenda", sidebar.app.textRevision)
        message: sidebar.app.tr("Créez-en un avec le bouton + ci-dessus.", sidebar.app.textRevision)
    }
    ListView {
        anchors { left: parent.left; right: parent.right; top: title.bottom; bottom: parent.bottom }
        visible: sidebar.model.hasAgendas
        clip: true
        model: sidebar.model.sidebar
        delegate: Column {
            width: ListView.view.width
            required property var modelData
            GroupLabel { width: parent.width; text: modelData.label }
            Repeater {
                model: modelData.rows
                SidebarRow {
                    objectName: "agendaRow:" + modelData.id
                    width: parent.width
                    title: modelData.title
                    subtitle: modelData.subtitle
                    selected: modelData.current
                    leading: Component {
                        GlyphIcon {
                            glyph: "\ue10a"
                            size: 18
                            filled: modelData.isDefault
                            color: modelData.isDefault || modelData.current ? Theme.accent : Theme.muted
                        }
                    }
                    onTapped: sidebar.model.select(modelData.id)
                }
            }
        }
    }
}
