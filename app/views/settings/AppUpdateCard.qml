import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui
import LaSorel

// The application update card at the top of the about section: what the updater knows, its progress and its
// commands. Without an updater it is the plain row of the program's name and version.
Item {
    id: card
    objectName: "appUpdateCard"
    property var app
    readonly property var model: app ? app.appUpdate : null
    readonly property bool present: !!model && model.present === true
    width: parent ? parent.width : 0
    implicitHeight: present ? frame.implicitHeight + 16 : fallback.implicitHeight

    function tr(text) { return card.app.tr(text, card.app.textRevision) }

    SettingRow {
        id: fallback
        objectName: "appVersionRow"
        visible: !card.present
        icon: "info_circle"
        title: card.model ? card.model.fallbackTitle : ""
        subtitle: card.app ? card.tr("Lire, écouter, méditer") : ""
    }

    Rectangle {
        id: frame
        objectName: "appUpdateFrame"
        visible: card.present
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        implicitHeight: content.implicitHeight + 28
        radius: 10
        color: card.present && card.model.highlighted ? Theme.accentSoft : Theme.panel
        border.color: card.present && card.model.highlighted ? Theme.accent : Theme.border
        border.width: 1

        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
            spacing: 10

            RowLayout {
                spacing: 12
                SorelLogoImage { size: 40; dark: card.app ? card.app.dark : false }
                ColumnLayout {
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "La Sorel"; color: Theme.text; font.pixelSize: 16; font.weight: Font.DemiBold }
                    Text { textFormat: Text.PlainText; text: card.present ? card.tr("Lire, écouter, méditer") : ""; color: Theme.muted; font.pixelSize: 12 }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                BusyIndicator {
                    objectName: "appUpdateSpinner"
                    visible: card.present && card.model.statusIcon === "spinner"
                    running: visible
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                SorelIcon {
                    visible: card.present && card.model.statusIcon !== "spinner"
                    name: "info_circle"
                    size: 20
                    color: !card.present ? Theme.muted
                         : card.model.statusIcon === "warning" ? Theme.error
                         : card.model.statusIcon === "accent" ? Theme.accent : Theme.muted
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "appUpdateStatusText"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: card.present ? card.model.statusText : ""
                        color: card.present && card.model.statusIcon === "warning" ? Theme.error : Theme.text
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "appUpdateVersionLine"
                        textFormat: Text.PlainText
                        text: card.present ? card.model.versionLine : ""
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "appUpdateLastCheck"
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: card.present ? card.model.lastCheckLine : ""
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "appUpdateFailureNote"
                        Layout.fillWidth: true
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: card.present ? card.model.failureNote : ""
                        color: Theme.error
                        font.pixelSize: 12
                    }
                }
            }

            ProgressBar {
                objectName: "appUpdateProgress"
                Layout.fillWidth: true
                visible: card.present && card.model.showProgress
                indeterminate: card.present && card.model.progress < 0
                value: card.present ? Math.max(0, card.model.progress) : 0
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                PrimaryButton {
                    objectName: "appUpdatePrimary"
                    visible: card.present && card.model.primaryLabel !== ""
                    text: card.present ? card.model.primaryLabel : ""
                    onClicked: card.model.primary()
                }
                Button {
                    objectName: "appUpdateCancel"
                    visible: card.present && card.model.showCancel
                    text: card.tr("Annuler")
                    onClicked: card.model.cancelDownload()
                }
                Button {
                    objectName: "appUpdateCheck"
                    text: card.tr("Rechercher des mises à jour")
                    enabled: card.present && card.model.checkEnabled
                    onClicked: card.model.checkNow()
                }
                Button {
                    objectName: "appUpdateNotes"
                    text: card.tr("Notes de version")
                    onClicked: card.model.releaseNotes()
                }
            }

            SettingRow {
                objectName: "appUpdateAutoRow"
                visible: card.present && card.model.installed
                Layout.fillWidth: true
                Layout.leftMargin: -16
                Layout.rightMargin: -16
                title: card.tr("Mettre à jour automatiquement")
                subtitle: card.present ? card.model.autoSubtitle : ""
                SorelSwitch {
                    objectName: "appUpdateAutoSwitch"
                    checked: card.present && card.model.autoUpdate
                    onToggled: card.model.setAutoUpdate(checked)
                }
            }
            Text {
                objectName: "appUpdateDevelopmentNote"
                Layout.fillWidth: true
                visible: card.present && !card.model.installed
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: card.present ? card.model.developmentNote : ""
                color: Theme.muted
                font.pixelSize: 12
            }
        }
    }

    // `confirmAppUpdate`: only "Mettre à jour" goes on; a dismissal counts as "Plus tard".
    SorelDialog {
        id: confirmation
        objectName: "appUpdateConfirmation"
        modal: true
        width: 420
        anchors.centerIn: Overlay.overlay
        title: card.present ? card.model.confirmTitle : ""
        contentItem: Text {
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: card.present ? card.model.confirmText : ""
            color: Theme.text
            font.pixelSize: 14
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            padding: 12
            spacing: 8
            PrimaryButton {
                id: confirmButton
                objectName: "appUpdateConfirm"
                text: card.tr("Mettre à jour")
                focus: true
                onClicked: { confirmation.close(); card.model.confirm() }
            }
            Button {
                objectName: "appUpdateLater"
                text: card.tr("Plus tard")
                onClicked: confirmation.close()
            }
        }
        onOpened: confirmButton.forceActiveFocus()
    }
    Connections {
        target: card.model
        function onConfirmationRequested() { confirmation.open() }
    }
}
