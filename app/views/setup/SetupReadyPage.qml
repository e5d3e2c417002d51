import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The closing step: the set-up ends with or without the guided tour.
Item {
    id: page
    property var wizard

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Column {
            width: parent.width
            topPadding: Math.max(16, (page.height - implicitHeight) / 2)
            spacing: 0
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 76
                height: 76
                radius: 38
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                SorelIcon { anchors.centerIn: parent; name: "tick_circle"; size: 44; color: Theme.accent }
            }
            Item { width: 1; height: 20 }
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: page.wizard.t("Tout est prêt")
                   color: Theme.text; font.pixelSize: 30; font.bold: true }
            Item { width: 1; height: 10 }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(460, parent.width)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.muted
                font.pixelSize: 15
                lineHeight: 1.4
                text: page.wizard.t("Découvrez l'application en quelques étapes : la visite montre où cliquer pour chaque action.")
            }
            Item { width: 1; height: 28 }
            PrimaryButton {
                objectName: "tourButton"
                anchors.horizontalCenter: parent.horizontalCenter
                leftPadding: 24
                rightPadding: 24
                topPadding: 18
                bottomPadding: 18
                text: page.wizard.t("Commencer la visite guidée")
                onClicked: page.wizard.model.finish(true)
            }
            Item { width: 1; height: 8 }
            Button {
                objectName: "laterButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: page.wizard.t("Plus tard")
                onClicked: page.wizard.model.finish(false)
            }
            Item { width: 1; height: 6 }
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; color: Theme.muted; font.pixelSize: 12
                   text: page.wizard.t("La visite reste disponible dans le menu Aide › Visite guidée.") }
        }
    }
}
