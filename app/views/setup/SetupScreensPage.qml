import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The outputs step: the display of the audience and of the stage output, applied at once.
SetupPage {
    id: page
    title: wizard.t("Configurer les écrans")

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Column {
            width: parent.width
            spacing: 0
            Rectangle {
                width: parent.width
                height: rows.height
                radius: 16
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: [
                            { role: "audience", title: "Écran du public", subtitle: "ce que voit l'assemblée" },
                            { role: "stage", title: "Écran de scène", subtitle: "pour l'orateur et les musiciens" }
                        ]
                        Item {
                            required property var modelData
                            required property int index
                            width: rows.width
                            height: 76
                            Rectangle { visible: index > 0; width: parent.width; height: 1; color: Theme.border }
                            Column {
                                anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
                                Text { textFormat: Text.PlainText; text: page.wizard.t(modelData.title); color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
                                Text { textFormat: Text.PlainText; text: page.wizard.t(modelData.subtitle); color: Theme.muted }
                            }
                            PlainComboBox {
                                objectName: "display_" + modelData.role
                                anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
                                width: 320
                                model: page.wizard.model.displayChoices
                                textRole: "label"
                                valueRole: "choice"
                                readonly property string current: modelData.role === "stage" ? page.wizard.model.stageChoice
                                                                                              : page.wizard.model.audienceChoice
                                // `count` is read so that the choice is found again once the list has its entries.
                                currentIndex: count > 0 ? Math.max(0, indexOfValue(current)) : -1
                                onActivated: (i) => page.wizard.model.setDisplay(modelData.role, i < 0 ? "" : valueAt(i))
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 18 }
            Button {
                objectName: "fullScreensSetup"
                flat: true
                text: page.wizard.t("Configuration complète des écrans ›")
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: parent.text
                    color: Theme.accent
                    font.pixelSize: 14
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: screensDialog.show(page.wizard.app.openPage("screensDialog"))
            }
            Item { width: 1; height: 6 }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                color: Theme.muted
                font.pixelSize: 12
                text: page.wizard.t("Vous retrouverez ces réglages dans Projection › Configuration des écrans.")
            }
        }
    }

    ScreensDialog { id: screensDialog }
}
