import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The wizard's footer: "Précédent", the slide dots of the discovery step, "Passer" and "Continuer".
Item {
    id: footer
    property var wizard
    readonly property var buttons: wizard.model.footer
    height: 64

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    Button {
        objectName: "backButton"
        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
        visible: footer.buttons.backShown
        enabled: footer.buttons.backEnabled
        flat: true
        text: "‹  " + footer.wizard.t("Précédent")
        onClicked: footer.wizard.model.back()
    }

    Row {
        objectName: "slideDots"
        anchors.centerIn: parent
        visible: footer.buttons.dotsShown
        spacing: 6
        Repeater {
            model: 3
            Rectangle {
                required property int index
                readonly property bool current: index === footer.wizard.model.slide
                width: current ? 22 : 8
                height: 8
                radius: 4
                color: current ? Theme.accent : Theme.border
                Behavior on width { NumberAnimation { duration: 250 } }
                Behavior on color { ColorAnimation { duration: 250 } }
            }
        }
    }

    Row {
        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        spacing: 8
        Button {
            objectName: "skipButton"
            visible: footer.buttons.skipShown
            enabled: footer.buttons.skipEnabled
            flat: true
            text: footer.wizard.t("Passer")
            palette.buttonText: Theme.muted
            onClicked: footer.wizard.model.finish(false)
        }
        PrimaryButton {
            objectName: "continueButton"
            visible: footer.buttons.continueShown
            enabled: footer.buttons.continueEnabled
            text: footer.wizard.t("Continuer") + "  ›"
            onClicked: footer.wizard.model.next()
        }
    }
}
