import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The Bibles the server publishes in this category: install, update, or "Installée".
SorelDialog {
    id: dialog
    objectName: "serverBiblesDialog"
    property var app
    property var model
    property var rows: []
    property string failure: ""
    property bool answered: false
    modal: true
    width: 520
    anchors.centerIn: Overlay.overlay
    title: app.tr("Bibles du serveur", app.textRevision)
    onAboutToShow: {
        rows = []
        failure = ""
        answered = false
        model.loadServerBibles()
    }
    Connections {
        target: dialog.model
        enabled: dialog.visible
        function onServerBibles(list) { dialog.rows = list; dialog.answered = true }
        function onServerBiblesFailed(text) { dialog.failure = text; dialog.answered = true }
    }

    contentItem: Item {
        implicitHeight: Math.min(Math.max(list.contentHeight, 120), 420)
        SkeletonList { anchors.fill: parent; visible: !dialog.answered; rows: 3 }
        Text {
            anchors.fill: parent
            visible: dialog.answered && (dialog.failure !== "" || dialog.rows.length === 0)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: dialog.failure !== "" ? Theme.error : Theme.muted
            text: dialog.failure !== "" ? dialog.failure
                : dialog.app.tr("Aucune Bible publiée dans cette catégorie sur le serveur.", dialog.app.textRevision)
        }
        ListView {
            id: list
            anchors.fill: parent
            visible: dialog.answered && dialog.failure === ""
            clip: true
            model: dialog.rows
            delegate: SidebarRow {
                objectName: "serverBible:" + index
                width: list.width
                title: modelData.name
                subtitle: modelData.subtitle
                trailing: Component {
                    Loader {
                        sourceComponent: modelData.action === "installed" ? installedChip : installButton
                        Component {
                            id: installButton
                            Button {
                                objectName: "serverBibleInstall:" + index
                                text: dialog.app.tr(modelData.action === "update" ? "Mettre à jour" : "Installer",
                                                    dialog.app.textRevision)
                                onClicked: {
                                    dialog.model.install(index)
                                    dialog.close()
                                }
                            }
                        }
                        Component {
                            id: installedChip
                            Rectangle {
                                radius: 10
                                implicitWidth: chipText.implicitWidth + 20
                                implicitHeight: 26
                                color: Theme.accentSoft
                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    color: Theme.accent
                                    text: dialog.app.tr("Installée", dialog.app.textRevision)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "serverBiblesClose"
            flat: true
            text: dialog.app.tr("Fermer", dialog.app.textRevision)
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
