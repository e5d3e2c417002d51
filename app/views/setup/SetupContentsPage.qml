import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The contents step: the languages to install, the Bibles and songbooks of the ticked ones, the download and
// "Plus tard ›". Everything shown is the set-up controller's state, as the wizard's model words it.
SetupPage {
    id: page
    readonly property var contents: wizard.model.contents
    readonly property bool installing: contents.installing
    title: wizard.t("Choisissez vos langues")
    subtitle: wizard.t("Chaque langue cochée installe ses sermons et ouvrages ; choisissez ses Bibles et recueils à télécharger.")

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 16
            color: Theme.surface
            border.color: Theme.border
            clip: true

            // Nothing loaded yet: placeholder rows.
            Column {
                visible: page.contents.form === "loading"
                anchors { fill: parent; margins: 16 }
                spacing: 14
                Repeater {
                    model: 8
                    Row {
                        spacing: 12
                        Rectangle { width: 28; height: 28; radius: 6; color: Theme.skeletonColor }
                        Rectangle { width: 220; height: 12; radius: 6; color: Theme.skeletonColor; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }

            Column {
                objectName: "contentsOffline"
                visible: page.contents.form === "offline"
                anchors.centerIn: parent
                width: parent.width - 64
                spacing: 12
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: "\u26A0"; color: Theme.muted; font.pixelSize: 36 }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.muted
                    text: page.wizard.t("Serveur injoignable : les contenus pourront être installés plus tard (Paramètres › Bibliothèques et contenu).")
                }
                Button {
                    objectName: "contentsRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.wizard.t("Réessayer")
                    onClicked: page.wizard.model.loadContents()
                }
            }

            ListView {
                id: languageList
                objectName: "contentsLanguages"
                visible: page.contents.form === "list"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: page.contents.languages
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: languageList.width

                    Rectangle { visible: entry.index > 0; x: 72; width: parent.width - 72; height: 1; color: Theme.border }
                    Item {
                        width: parent.width
                        height: 60
                        enabled: !page.installing
                        TapHandler { onTapped: page.wizard.model.toggleLanguage(entry.modelData.code) }
                        SorelSwitch {
                            objectName: "contentsLanguage_" + entry.modelData.code
                            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                            checked: entry.modelData.selected
                            onToggled: page.wizard.model.toggleLanguage(entry.modelData.code)
                        }
                        Column {
                            anchors { left: parent.left; leftMargin: 88; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                            Text { width: parent.width; textFormat: Text.PlainText; text: entry.modelData.title; color: Theme.text; font.weight: Font.DemiBold; elide: Text.ElideRight }
                            Text { width: parent.width; textFormat: Text.PlainText; text: entry.modelData.subtitle; color: Theme.muted; font.pixelSize: 13; elide: Text.ElideRight }
                        }
                    }
                    Repeater {
                        model: entry.modelData.files
                        Item {
                            required property var modelData
                            width: entry.width
                            height: 48
                            SorelCheckBox {
                                objectName: "contentsFile_" + modelData.code
                                anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
                                checked: modelData.ticked
                                enabled: !page.installing
                                onToggled: page.wizard.model.toggleFile(modelData.code)
                            }
                            Column {
                                anchors { left: parent.left; leftMargin: 100; right: parent.right; rightMargin: 48; verticalCenter: parent.verticalCenter }
                                Text { width: parent.width; textFormat: Text.PlainText; text: modelData.name; color: Theme.text; elide: Text.ElideRight }
                                Text { width: parent.width; textFormat: Text.PlainText; text: modelData.line; color: Theme.muted; font.pixelSize: 12 }
                            }
                            Text {
                                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                                text: modelData.bible ? "\u271D" : "\u266B"
                                color: Theme.muted
                                font.pixelSize: 18
                            }
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 14 }

        ProgressBar {
            objectName: "contentsProgress"
            visible: page.installing
            Layout.fillWidth: true
            Layout.preferredHeight: 5
            indeterminate: page.contents.progress < 0
            value: Math.max(0, page.contents.progress)
        }
        Text {
            visible: page.installing
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: page.contents.label
            color: Theme.muted
            font.pixelSize: 12
        }
        Button {
            objectName: "contentsDownload"
            visible: !page.installing
            Layout.alignment: Qt.AlignHCenter
            // Once installed it only says so: "Continuer" is then the step's one filled button.
            highlighted: !page.contents.installed
            flat: page.contents.installed
            text: (page.contents.installed ? "\u2713 " : "\u2193 ") + page.contents.downloadText
            enabled: page.contents.downloadEnabled
            onClicked: page.wizard.model.installContents()
        }
        Text {
            objectName: "contentsMessage"
            visible: text !== ""
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: page.contents.message
            color: "#E5484D"
        }
        Button {
            objectName: "contentsLater"
            visible: !page.contents.installed
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !page.installing
            text: page.wizard.t("Plus tard ›")
            onClicked: page.wizard.model.later()
        }
    }
}
