import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import LaSorel
import LaSorel.Ui

// The installer's window: a 40 px strip that moves it (with the close button outside the working stage), the
// header, then the stage's content and its buttons. Everything it does is the `installer` object's.
Window {
    id: window
    objectName: "installerWindow"
    title: installer.windowTitle
    width: 560
    height: 380
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.background
    visible: false
    ThemePalette { target: window }
    Binding { target: Theme; property: "dark"; value: installer.dark }

    readonly property bool working: installer.stage === "working"

    component StageText: Text {
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }

    Item {
        id: strip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        DragHandler {
            target: null
            onActiveChanged: if (active) window.startSystemMove()
        }
        Item {
            objectName: "closeButton"
            visible: !window.working
            anchors { right: parent.right; top: parent.top }
            width: 46
            height: 40
            Accessible.role: Accessible.Button
            Accessible.name: installer.text("Fermer")
            Rectangle { anchors.fill: parent; color: closeHover.hovered ? "#E5484D" : "transparent" }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "+"
                rotation: 45
                font.pixelSize: 18
                color: closeHover.hovered ? "white" : Theme.text
            }
            HoverHandler { id: closeHover }
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: installer.close() }
            PlainToolTip { visible: closeHover.hovered; text: installer.text("Fermer") }
        }
    }

    ColumnLayout {
        anchors { fill: parent; topMargin: 40; leftMargin: 28; rightMargin: 28; bottomMargin: 22 }
        spacing: 14

        RowLayout {
            spacing: 14
            SorelLogoImage { size: 44; dark: Theme.dark }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "headerTitle"
                    textFormat: Text.PlainText
                    text: installer.headerTitle
                    font.pixelSize: 20
                    font.weight: 600
                    color: Theme.text
                }
                Text {
                    textFormat: Text.PlainText
                    text: installer.versionText
                    font.pixelSize: 13
                    color: Theme.muted
                }
            }
        }

        // welcome, install
        ColumnLayout {
            objectName: "welcomeInstall"
            visible: installer.stage === "welcome" && !installer.uninstalling
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
            Text {
                textFormat: Text.PlainText
                text: installer.text("Dossier d'installation")
                font.pixelSize: 13
                color: Theme.muted
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "targetFolderText"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: installer.targetFolder
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: 14
                    color: Theme.text
                }
                Button {
                    text: installer.text("Modifier…")
                    onClicked: folderDialog.open()
                }
            }
            SorelCheckBox {
                objectName: "desktopBox"
                text: installer.text("Raccourci sur le Bureau")
                checked: installer.desktop
                onToggled: installer.desktop = checked
            }
            SorelCheckBox {
                objectName: "startMenuBox"
                text: installer.text("Raccourci dans le menu des applications")
                checked: installer.startMenu
                onToggled: installer.startMenu = checked
            }
            Item { Layout.fillHeight: true }
            StageText {
                visible: installer.updateNotice.length > 0
                text: installer.updateNotice
                color: Theme.muted
                font.pixelSize: 13
            }
        }

        // welcome, uninstall
        ColumnLayout {
            objectName: "welcomeUninstall"
            visible: installer.stage === "welcome" && installer.uninstalling
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
            StageText {
                text: installer.text("La Sorel sera retirée de cet ordinateur : fichiers du programme, raccourcis et association des fichiers .bas.")
            }
            SorelCheckBox {
                objectName: "removeDataBox"
                text: installer.text("Supprimer aussi mes données (bibliothèques, réglages, profils)")
                checked: installer.removeData
                onToggled: installer.removeData = checked
            }
            StageText {
                Layout.leftMargin: 32
                text: installer.text("Les sauvegardes du dossier Documents/Sorel sont toujours conservées.")
                color: Theme.muted
                font.pixelSize: 13
            }
            Item { Layout.fillHeight: true }
        }

        // working
        ColumnLayout {
            objectName: "working"
            visible: window.working
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                StageText { objectName: "stepText"; text: installer.stepText; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                Text {
                    textFormat: Text.PlainText
                    visible: installer.hasFraction
                    text: installer.percentText
                    font.pixelSize: 13
                    color: Theme.muted
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                indeterminate: !installer.hasFraction
                value: installer.fraction
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: installer.targetFolder
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 12
                color: Theme.muted
            }
            Item { Layout.fillHeight: true }
        }

        // done
        ColumnLayout {
            objectName: "done"
            visible: installer.stage === "done"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "\u2714"
                font.pixelSize: 48
                color: Theme.accent
            }
            StageText {
                objectName: "doneText"
                horizontalAlignment: Text.AlignHCenter
                text: installer.text(installer.uninstalling ? "La Sorel a été désinstallée." : "La Sorel est installée.")
                font.pixelSize: 16
            }
            Item { Layout.fillHeight: true }
        }

        // error
        RowLayout {
            objectName: "error"
            visible: installer.stage === "error"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignTop
                text: "\u26A0"
                font.pixelSize: 32
                color: Theme.error
            }
            ScrollView {
                id: errorScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextEdit {
                    objectName: "errorText"
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    width: errorScroll.availableWidth
                    text: installer.errorText
                    font.pixelSize: 14
                    color: Theme.text
                    selectionColor: Theme.accent
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !window.working
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "secondaryButton"
                visible: installer.secondaryButtonText.length > 0
                text: installer.secondaryButtonText
                onClicked: installer.close()
            }
            PrimaryButton {
                objectName: "mainButton"
                danger: installer.mainButtonDanger
                text: installer.mainButtonText
                onClicked: installer.mainAction()
            }
        }
    }

    FolderDialog {
        id: folderDialog
        acceptLabel: installer.text("Choisir")
        currentFolder: installer.parentOfTarget
        onAccepted: installer.chooseFolder(selectedFolder)
    }
}
