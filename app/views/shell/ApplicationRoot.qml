import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The root of the opened profile: a placeholder until the library has loaded, then the page of the current
// location, inside the application frame or filling the window; the close confirmation and the snack message.
Item {
    id: root
    objectName: "applicationRoot"
    property var app

    Binding { target: Theme; property: "dark"; value: root.app ? root.app.dark : true }
    Binding { target: Texts; property: "revision"; value: root.app ? root.app.textRevision : 0 }
    // Mouse clicks act on press throughout the window.
    InstantPressScope { }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Until the library's first load has ended every page waits behind the logo.
    Column {
        objectName: "contentPlaceholder"
        anchors.centerIn: parent
        spacing: 28
        visible: root.app.contentStatus !== "loaded"
        SorelLogoImage { anchors.horizontalCenter: parent.horizontalCenter; size: 112; dark: Theme.dark }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.app.contentStatus === "loading"
            running: visible
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.app.contentStatus === "failed"
            text: root.app.contentError
            textFormat: Text.PlainText
            color: Theme.error
            font.pixelSize: 14
        }
    }

    AppShell {
        anchors.fill: parent
        visible: root.app.contentStatus === "loaded"
        app: root.app
    }

    SnackBar {
        id: snackBar
        onActionTriggered: root.app.support.snacks.act()
        onSecondActionTriggered: root.app.support.snacks.actSecond()
        onDismissed: root.app.support.snacks.dismiss()
    }
    ImportAllDialog { app: root.app; confirmation: root.app.importConfirmation }
    Connections {
        target: root.app
        function onSnack(text) { snackBar.show(text) }
    }
    Connections {
        target: root.app.support.snacks
        function onChanged() {
            const snacks = root.app.support.snacks
            if (snacks.text !== "")
                snackBar.showActions(snacks.text, snacks.actionLabel, snacks.secondActionLabel)
        }
    }

    SorelDialog {
        id: quitDialog
        objectName: "quitDialog"
        width: 420
        anchors.centerIn: parent
        modal: true
        visible: root.app.confirmingClose
        title: root.app.tr("Quitter {app} ?", root.app.textRevision, { app: "La Sorel" })
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: root.app.answerClose(false)
        Label {
            text: root.app.tr("Voulez-vous vraiment quitter {app} ?", root.app.textRevision, { app: "La Sorel" })
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "cancelQuit"
                text: root.app.tr("Annuler", root.app.textRevision)
                flat: true
                onClicked: root.app.answerClose(false)
            }
            PrimaryButton {
                objectName: "confirmQuit"
                text: root.app.tr("Quitter", root.app.textRevision)
                focus: true
                onClicked: root.app.answerClose(true)
                // Enter confirms, like Space.
                Keys.onReturnPressed: root.app.answerClose(true)
                Keys.onEnterPressed: root.app.answerClose(true)
            }
        }
        onOpened: footer.contentChildren[1].forceActiveFocus()
    }
}
