import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The agenda page: the profile's agendas by kind in the sidebar, the editor of the current agenda beside it, or
// an invitation to create the first one.
Item {
    id: view
    objectName: "agendaView"
    property var app
    property var model: null
    Component.onCompleted: {
        model = app.openPage("agenda")
        takeMenuAction()
    }
    Component.onDestruction: if (model) model.flushPending()

    function newAgenda() { newDialog.ask("autre", null) }
    // "Nouvel agenda…" of the menu bar lands here.
    function takeMenuAction() {
        if (view.app.actions.takePageAction("agenda") === "newAgenda")
            view.newAgenda()
    }
    Connections {
        target: view.app.actions
        function onPageActionRequested() { view.takeMenuAction() }
    }

    SectionLayout {
        anchors.fill: parent
        visible: view.model !== null
        sidebar: AgendaSidebar {
            anchors.fill: parent
            app: view.app
            model: view.model
            onNewAsked: view.newAgenda()
        }

        Item {
            anchors.fill: parent
            Loader {
                anchors.fill: parent
                active: view.model !== null && !view.model.hasAgendas
                sourceComponent: Item {
                    Column {
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 460)
                        spacing: 16
                        EmptyState {
                            width: parent.width
                            height: 200
                            glyph: "\ue10a"
                            title: view.app.tr("Aucun agenda", view.app.textRevision)
                            message: view.app.tr("Créez un agenda pour les versets, les citations, la chorale ou les chants d'ensemble. Il prend la date du jour et se projette comme un cantique.", view.app.textRevision)
                        }
                        PrimaryButton {
                            objectName: "emptyNewAgenda"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: view.app.tr("Nouvel agenda", view.app.textRevision)
                            onClicked: view.newAgenda()
                        }
                    }
                }
            }
            // One editor per agenda: another agenda gets a fresh one.
            Loader {
                id: editorLoader
                anchors.fill: parent
                active: view.editorId !== ""
                sourceComponent: AgendaEditor {
                    app: view.app
                    model: view.model
                    datePicker: picker
                }
            }
        }
    }
    property string editorId: model && model.hasAgendas ? model.agenda.id : ""
    onEditorIdChanged: {
        editorLoader.active = false
        editorLoader.active = editorId !== ""
    }

    NewAgendaDialog {
        id: newDialog
        app: view.app
        model: view.model
    }
    DatePicker { id: picker }
}
