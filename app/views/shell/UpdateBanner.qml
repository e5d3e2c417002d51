import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The content-update banner above the page: while updates wait (and were not put off) or while they are applied.
// A zero-size box otherwise.
Rectangle {
    id: banner
    objectName: "updateBanner"
    required property var app
    readonly property var updates: app.contentUpdates
    readonly property bool shown: updates.banner !== "none"
    function t(text) { return banner.app.tr(text, banner.app.textRevision) }

    visible: shown
    implicitHeight: shown ? 48 : 0
    color: Theme.accentSoft

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 12 }
        spacing: 12

        Text {
            text: "\u21BB"
            color: Theme.accent
            font.pixelSize: 18
        }
        Text {
            objectName: "updateBannerText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: banner.updates.bannerText
            color: Theme.text
            elide: Text.ElideRight
        }
        BusyIndicator {
            visible: banner.updates.banner === "running"
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Button {
            objectName: "updateLater"
            visible: banner.updates.banner === "available"
            flat: true
            text: banner.t("Plus tard")
            onClicked: banner.updates.dismiss()
        }
        PrimaryButton {
            objectName: "updateNow"
            visible: banner.updates.banner === "available"
            Layout.leftMargin: -4
            text: "\u21BB " + banner.t("Mettre à jour")
            onClicked: banner.updates.updateAll()
        }
    }
}
