import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The server's songbooks of this category and those below it: install or reinstall, or take back the account's
// own copy. The dialog closes at once; the operation goes on with the page's progress bar and message.
SorelDialog {
    id: dialog
    objectName: "serverSongbooksDialog"
    property var app
    property var songbooks
    readonly property var manage: songbooks ? songbooks.manage : null
    modal: true
    width: 560
    anchors.centerIn: Overlay.overlay
    title: app.tr("Recueils du serveur", app.textRevision)

    function tr(text) { return dialog.app.tr(text, dialog.app.textRevision) }

    contentItem: Item {
        implicitHeight: Math.min(Math.max(list.contentHeight, 120), 420)
        SkeletonList { anchors.fill: parent; visible: dialog.manage.serverStatus === "loading"; rows: 3 }
        Text {
            anchors.fill: parent
            visible: dialog.manage.serverStatus === "failed"
                     || (dialog.manage.serverStatus === "loaded" && dialog.manage.serverRows.length === 0)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: dialog.manage.serverStatus === "failed" ? Theme.error : dialog.palette.windowText
            text: dialog.manage.serverStatus === "failed" ? dialog.manage.serverError
                : dialog.tr("Aucun recueil publié dans cette catégorie sur le serveur.")
        }
        ListView {
            id: list
            anchors.fill: parent
            visible: dialog.manage.serverStatus === "loaded"
            clip: true
            model: dialog.manage.serverRows
            delegate: Item {
                objectName: "serverSongbook:" + index
                width: list.width
                implicitHeight: rowLayout.implicitHeight + 16
                height: implicitHeight
                RowLayout {
                    id: rowLayout
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            width: parent.width
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: dialog.palette.windowText
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                        }
                        Text {
                            width: parent.width
                            text: modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: dialog.palette.windowText
                            opacity: 0.7
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                        }
                    }
                    Button {
                        objectName: "serverSongbookMine:" + index
                        visible: modelData.hasCopy
                        text: dialog.tr("Ma version")
                        onClicked: {
                            const row = index
                            dialog.close()
                            dialog.songbooks.confirmThen(dialog.manage.restoreConfirmation(row),
                                                         () => dialog.manage.restore(row))
                        }
                    }
                    PrimaryButton {
                        objectName: "serverSongbookInstall:" + index
                        text: dialog.tr(modelData.installLabel)
                        onClicked: {
                            const row = index
                            dialog.close()
                            dialog.songbooks.confirmThen(dialog.manage.installConfirmation(row),
                                                         () => dialog.manage.install(row))
                        }
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "serverSongbooksClose"
            flat: true
            text: dialog.tr("Fermer")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
