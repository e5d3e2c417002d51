import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The account-restore band above the page: the restore's step and progress while it runs, its interruption with
// "Réessayer" after a failure; a zero-size box otherwise (an ordinary sync shows nothing).
Rectangle {
    id: banner
    objectName: "cloudSyncBanner"
    required property var app
    readonly property var sync: app.cloudSync
    function t(text) { return banner.app.tr(text, banner.app.textRevision) }

    visible: sync.banner !== 0
    implicitHeight: visible ? content.implicitHeight + 20 : 0
    color: sync.banner === 2 ? Qt.tint(Theme.surface, Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.18))
                             : Theme.accentSoft

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
        spacing: 6
        Row {
            spacing: 12
            width: parent.width
            Text {
                objectName: "cloudSyncBannerText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (retry.visible ? retry.width + 12 : 0)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: banner.sync.bannerText
                color: Theme.text
            }
            PrimaryButton {
                id: retry
                objectName: "cloudSyncRetry"
                visible: banner.sync.banner === 2
                text: banner.t("Réessayer")
                onClicked: banner.sync.retry()
            }
        }
        ProgressBar {
            visible: banner.sync.banner === 1
            width: parent.width
            height: 3
            indeterminate: banner.sync.progress < 0
            value: Math.max(0, banner.sync.progress)
        }
    }
}
