import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The template editor, of slide templates ("/modeles") or of announcements ("/annonces/editeur"): the sidebar,
// and the profile's own side of the switch with the catalogue ("Mes modèles", "Mes annonces"): without a
// template the button that creates one, with one the canvas, the properties panel and the status bar. Leaving
// the page ends any gesture or typing and stores what was changed.
Item {
    id: view
    objectName: "templateEditorView"
    property var app
    property var arguments: ({})
    property string title
    property string note
    property var model: null
    readonly property bool announcements: !!view.arguments.announcement
    // While a picker of the editor stands over the page, the page is drawn from a picture of itself, made again
    // only when something in it changes: each frame of the picker (a list scrolled through) then draws the page
    // as one texture, not its canvas, panels and list of templates anew. The editor sets `choosing` while it is there.
    property bool choosing: false
    layer.enabled: choosing
    function t(text) { return view.app.tr(text, view.app.textRevision) }
    // `done` receives the text typed, or null.
    function askName(title, initial, done) { nameDialog.ask(title, initial, done) }

    Component.onCompleted: model = app.openPage("templateEditor", [view.announcements, view.arguments.id || ""])
    Component.onDestruction: if (model) model.settle()

    SectionLayout {
        anchors.fill: parent
        visible: view.model !== null
        sidebar: Item {
            anchors.fill: parent
            SidebarTitle {
                id: sideTitle
                anchors { left: parent.left; right: parent.right; top: parent.top }
                text: view.t(view.announcements ? "Annonces" : "Modèles")
                TemplateListButtons { list: templateList }
            }
            // With a template the list takes 3/5 of the height left, the objects the rest.
            TemplateList {
                id: templateList
                anchors { left: parent.left; right: parent.right; top: sideTitle.bottom }
                height: (parent.height - sideTitle.height) * (!!view.model && view.model.hasTemplate ? 0.6 : 1)
                app: view.app
                editorModel: view.model
                askName: view.askName
            }
            GroupLabel {
                id: objectsLabel
                objectName: "objectsLabel"
                anchors { left: parent.left; right: parent.right; top: templateList.bottom }
                visible: !!view.model && view.model.hasTemplate
                text: view.model ? view.app.tr("Objets ({n})", view.app.textRevision, { n: view.model.elementCount }) : ""
            }
            ObjectsList {
                anchors { left: parent.left; right: parent.right; top: objectsLabel.bottom; bottom: parent.bottom }
                visible: objectsLabel.visible
                app: view.app
                page: view.model
            }
        }

        ContentSourceView {
            anchors.fill: parent
            app: view.app
            kind: view.announcements ? "announcement" : "template"
            localLabel: view.announcements ? "Mes annonces" : "Mes modèles"
            local: Component {
                Item {
                    objectName: "myTemplates"

                    Row {
                        anchors.centerIn: parent
                        spacing: 12
                        visible: !!view.model && !view.model.hasTemplate
                        PrimaryButton {
                            objectName: "createTemplate"
                            text: view.t(view.announcements ? "Créer une annonce" : "Créer un modèle")
                            onClicked: view.model.createTemplate()
                        }
                        Button {
                            objectName: "createTemplateWithAi"
                            text: view.t("Créer avec l'IA")
                            enabled: !!templateList.model
                            onClicked: templateList.model.createWithAi()
                        }
                    }

                    // Made with the page state and a template, gone before the state goes.
                    Loader {
                        anchors.fill: parent
                        active: !!view.model && view.model.hasTemplate
                        focus: true
                        sourceComponent: editorComponent
                    }
                    Component {
                        id: editorComponent
                        Item {
                            id: editorArea
                            objectName: "editorArea"
                            focus: true
                            Binding {
                                target: view
                                property: "choosing"
                                value: properties.choosing
                            }
                            Keys.onPressed: (event) => {
                                event.accepted = view.model.key(event.key, event.modifiers, event.text, false, false)
                            }
                            Connections {
                                target: view.model
                                function onFocusCanvas() { editorArea.forceActiveFocus() }
                            }

                            ColumnLayout {
                                anchors.fill: parent
                                spacing: 0
                                EditorToolbar {
                                    Layout.fillWidth: true
                                    app: view.app
                                    model: view.model
                                    onPreviewAsked: templateList.previewOpenTemplate()
                                }
                                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    spacing: 0
                                    AnimationRate {
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        fps: 30
                                        followsPage: false
                                        EditorCanvas {
                                            anchors.fill: parent
                                            model: view.model
                                        }
                                    }
                                    Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.border }
                                    Rectangle {
                                        objectName: "propertiesPanel"
                                        Layout.fillHeight: true
                                        implicitWidth: 330
                                        color: Theme.surface
                                        TemplateProperties {
                                            id: properties
                                            anchors.fill: parent
                                            app: view.app
                                            editorModel: view.model
                                            onPreviewAsked: templateList.previewOpenTemplate()
                                        }
                                    }
                                }
                                // Made when the page turns the timeline on, gone (its ticker with it) when it turns it off.
                                Loader {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 210
                                    visible: active
                                    active: view.model.timeline
                                    sourceComponent: AnimationTimeline {
                                        app: view.app
                                        editorModel: view.model
                                    }
                                }
                                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
                                EditorStatusBar {
                                    Layout.fillWidth: true
                                    app: view.app
                                    model: view.model
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    NameDialog {
        id: nameDialog
        app: view.app
    }
}
