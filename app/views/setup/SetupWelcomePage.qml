import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The first step: the welcome and the interface language, switched at once.
Item {
    id: page
    property var wizard

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Column {
            width: parent.width
            topPadding: 32
            spacing: 14
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 84
                height: 84
                radius: 24
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: Qt.tint(Theme.accent, Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.35)) }
                }
                SorelIcon { anchors.centerIn: parent; name: "bold:book_1"; size: 42; color: Theme.panel }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.wizard.t("Bienvenue dans {app}", { app: "La Sorel" })
                color: Theme.text
                font.pixelSize: 32
                font.bold: true
                font.letterSpacing: -0.5
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.wizard.t("Lire, écouter, méditer — et projeter la Parole pendant le culte.")
                color: Theme.muted
                font.pixelSize: 15
            }
            Item { width: 1; height: 10 }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.wizard.t("Langue de l'interface")
                color: Theme.text
                font.weight: Font.DemiBold
            }
            SegmentedControl {
                objectName: "languageChoice"
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: page.wizard.model.interfaceLanguages
                    SegmentButton {
                        required property var modelData
                        objectName: "language_" + modelData.code
                        text: modelData.name
                        checked: page.wizard.model.language === modelData.code
                        onClicked: page.wizard.model.setLanguage(modelData.code)
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.wizard.t("Vous pourrez la changer à tout moment : menu Fenêtre › Langue.")
                color: Theme.muted
                font.pixelSize: 12
            }
        }
    }
}
