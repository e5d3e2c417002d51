import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The backup page of the settings: where the profile is backed up, when it last was, and the commands to open the
// folder, export now and import backup files. The rules and texts come from the page's model.
Item {
    id: page
    objectName: "backupSettingsPage"
    property var app
    readonly property var model: app.openPage("backupSettings")
    function t(text, values) { return page.app.tr(text, page.app.textRevision, values || {}) }
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: page.width
        spacing: 16
        Text {
            textFormat: Text.PlainText
            text: page.t("Sauvegarde")
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }

        Rectangle {
            objectName: "backupCard"
            width: parent.width
            height: card.implicitHeight + 32
            radius: 10
            color: "transparent"
            border.color: Theme.border
            Column {
                id: card
                x: 16; y: 16
                width: parent.width - 32
                spacing: 10
                // The card is named for what it does; the folder it writes to follows under that name.
                Row {
                    spacing: 10
                    width: parent.width
                    GlyphIcon { glyph: Glyphs.folder; size: 20; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "backupCardTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        text: page.t("Sauvegarde automatique")
                    }
                    BusyIndicator {
                        objectName: "backupRunning"
                        visible: !!page.model && page.model.running
                        running: visible
                        width: 20; height: 20
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                TextEdit {
                    objectName: "backupFolder"
                    width: parent.width
                    wrapMode: TextEdit.WrapAnywhere
                    readOnly: true
                    selectByMouse: page.model && page.model.hasFolder
                    textFormat: TextEdit.PlainText
                    color: Theme.text
                    selectionColor: Theme.accent
                    text: page.model && page.model.hasFolder ? page.model.folder : page.t("Sauvegarde désactivée")
                }
                Text {
                    objectName: "backupStatus"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: page.model && page.model.failed ? Theme.error : Theme.muted
                    text: page.model ? page.model.status : ""
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Button {
                        objectName: "openBackupFolder"
                        text: page.t("Ouvrir le dossier")
                        enabled: !!page.model && page.model.hasFolder
                        onClicked: page.model.openFolder()
                    }
                    Button {
                        objectName: "allowInWindows"
                        visible: !!page.model && page.model.blockedByWindows
                        text: page.t("Autoriser La Sorel dans Windows")
                    }
                    Button {
                        objectName: "exportNow"
                        text: page.t("Exporter maintenant")
                        enabled: !!page.model && page.model.hasFolder
                        onClicked: page.model.exportNow()
                    }
                    Button {
                        objectName: "importBackupFiles"
                        text: page.t("Importer des fichiers…")
                        enabled: !!page.model
                        onClicked: page.model.importFiles()
                    }
                    Button {
                        objectName: "importBackupIndex"
                        text: page.t("Tout importer (config_gen.bas)…")
                        enabled: !!page.model
                        onClicked: page.model.importAll()
                    }
                }
            }
        }
    }
}
