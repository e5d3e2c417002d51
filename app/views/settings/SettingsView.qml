import QtQuick
import QtQuick.Controls
import LaSorel.Ui
import LaSorel

// The settings: the list of pages in the sidebar and the sections of the current page. Every control writes
// its one setting at once; the page follows the location's "page" argument.
Item {
    id: view
    objectName: "settingsView"
    property var app
    property var arguments: ({})
    readonly property var model: app.settingsView()
    readonly property var pages: model.pages
    readonly property string current: model.currentPage(view.arguments.page)
    readonly property var currentEntry: pages.find(p => p.key === current) || ({ title: "", alone: false })
    function t(text, values) { return view.app.tr(text, view.app.textRevision, values || {}) }

    SectionLayout {
        anchors.fill: parent
        open: view.model.sidebar ? view.model.sidebar.open : true
        widthController: view.model.sidebarWidth
        sidebar: Column {
            width: parent ? parent.width : 0
            SidebarTitle { width: parent.width; text: view.t("Paramètres") }
            Repeater {
                model: view.pages
                SidebarRow {
                    id: pageRow
                    required property var modelData
                    objectName: "settingsRow:" + modelData.key
                    width: parent.width
                    title: view.t(modelData.title)
                    selected: modelData.key === view.current
                    leading: Component {
                        Item {
                            width: 20
                            height: 20
                            SorelIcon { anchors.centerIn: parent; name: pageRow.modelData.icon; size: 20; color: pageRow.selected ? Theme.accent : Theme.text }
                            // The about page's dot while a new version is available, downloading or ready.
                            Rectangle {
                                objectName: "settingsDot:" + pageRow.modelData.key
                                visible: pageRow.modelData.key === "apropos" && !!view.app.appUpdate && view.app.appUpdate.buttonShown === true
                                width: 8
                                height: 8
                                radius: 4
                                color: Theme.accent
                                anchors { right: parent.right; top: parent.top; rightMargin: -3; topMargin: -3 }
                            }
                        }
                    }
                    onTapped: view.app.go(view.model.location(modelData.key))
                }
            }
        }

        ScrollView {
            id: scroll
            anchors.fill: parent
            contentWidth: availableWidth
            Column {
                width: scroll.availableWidth
                padding: 28
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    objectName: "settingsHeading"
                    visible: !view.currentEntry.alone
                    text: view.t(view.currentEntry.title)
                    color: Theme.text
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                }
                Loader {
                    width: parent.width - 56
                    sourceComponent: sections[view.current] ?? null
                    readonly property var sections: ({
                        apparence: appearance, lecture: reading, contenu: contents, compte: account, apropos: about,
                        projection: projection, agenda: agendaSettings, audio: audioSettings, reseau: network,
                        sauvegarde: backupSettings, navigateur: browserSettings, ia: aiSettings
                    })
                }
            }
        }
    }

    Component {
        id: agendaSettings
        AgendaSettingsPage { app: view.app }
    }
    Component {
        id: audioSettings
        AudioSettingsPage { app: view.app }
    }
    Component {
        id: aiSettings
        AiSettingsSection { app: view.app }
    }
    Component {
        id: browserSettings
        BrowserSettingsSection { app: view.app }
    }
    Component {
        id: backupSettings
        BackupSettingsPage { app: view.app }
    }
    Component {
        id: appearance
        SettingsSection {
            SettingRow {
                icon: "global"
                title: view.t("Langue de l'application et des contenus")
                PlainComboBox {
                    objectName: "languageChoice"
                    flat: true
                    model: view.model.languages
                    textRole: "name"
                    valueRole: "code"
                    currentIndex: view.model.languages.findIndex(l => l.code === view.model.language)
                    onActivated: (i) => { if (i >= 0) view.model.setLanguage(valueAt(i)) }
                }
            }
            SettingRow {
                title: view.t("Mode")
                SegmentedControl {
                    Repeater {
                        model: [{ dark: false, label: "Clair" }, { dark: true, label: "Sombre" }]
                        SegmentButton {
                            required property var modelData
                            objectName: "theme:" + modelData.label
                            checked: Theme.dark === modelData.dark
                            text: view.t(modelData.label)
                            onClicked: view.model.setDark(modelData.dark)
                        }
                    }
                }
            }
            SettingRow {
                title: view.t("Empêcher la mise en veille")
                SorelSwitch { objectName: "keepAwakeSwitch"; checked: view.model.keepAwake; onToggled: view.model.setKeepAwake(checked) }
            }
            SettingRow {
                title: view.t("Taille du texte de lecture")
                subtitle: view.model.fontScaleText
                SorelSlider {
                    objectName: "fontScaleSlider"
                    width: 280
                    from: 0.8; to: 1.8; stepSize: 0.1; snapMode: Slider.SnapAlways
                    value: view.model.fontScale
                    onMoved: view.model.setFontScale(value)
                }
            }
        }
    }

    Component {
        id: reading
        SettingsSection {
            SettingRow {
                title: view.t("Suivre l'audio")
                SorelSwitch { objectName: "followAudioSwitch"; checked: view.model.followAudio; onToggled: view.model.setFollowAudio(checked) }
            }
            SettingRow {
                title: view.t("Numéros de paragraphe")
                SorelSwitch { objectName: "paragraphNumbersSwitch"; checked: view.model.paragraphNumbers
                         onToggled: view.model.setParagraphNumbers(checked) }
            }
            SettingRow {
                title: view.t("Décalage de la surbrillance")
                tooltip: view.t("Négatif : la surbrillance arrive plus tôt")
                subtitle: view.model.syncOffsetText
                SorelSlider {
                    objectName: "syncOffsetSlider"
                    width: 280
                    from: -1000; to: 1000; stepSize: 50; snapMode: Slider.SnapAlways
                    value: view.model.syncOffset
                    onMoved: view.model.setSyncOffset(value)
                }
            }
        }
    }

    Component {
        id: contents
        SettingsSection {
            Component.onCompleted: view.model.refresh()
            ContentUpdateCard { app: view.app }
            MyLanguagesArea { app: view.app }
            Text { textFormat: Text.PlainText; leftPadding: 16; topPadding: 10; bottomPadding: 4; text: view.t("Bibliothèques installées")
                   color: Theme.muted; font.pixelSize: 13; font.weight: Font.DemiBold }
            Repeater {
                model: view.model.libraries
                SettingRow {
                    required property var modelData
                    objectName: "libraryRow"
                    icon: modelData.icon
                    title: modelData.title
                    subtitle: modelData.subtitle
                    ToolIconButton {
                        objectName: "deleteLibraryButton"
                        visible: modelData.deletable
                        glyph: Glyphs.trash
                        tooltip: view.t("Supprimer cette bibliothèque")
                        onClicked: view.model.deleteLibrary(modelData.index)
                    }
                }
            }
            SettingRow {
                objectName: "audioCacheRow"
                icon: "headphone"
                title: view.t("Audios téléchargés")
                subtitle: view.model.audioCacheText
                Button {
                    objectName: "clearAudioButton"
                    visible: view.model.audioCacheBytes > 0
                    flat: true
                    text: view.t("Tout supprimer")
                    onClicked: confirmClear.open()
                }
            }
            SettingRow {
                icon: "notification"
                title: view.t("Rechercher les mises à jour automatiquement")
                SorelSwitch { objectName: "checkUpdatesSwitch"; checked: view.model.checkUpdates; onToggled: view.model.setCheckUpdates(checked) }
            }
            SettingRow {
                icon: "sound"
                title: view.t("Télécharger aussi les audios lors des mises à jour")
                SorelSwitch { objectName: "autoAudioSwitch"; checked: view.model.autoDownloadAudio
                         onToggled: view.model.setAutoDownloadAudio(checked) }
            }
        }
    }

    Component {
        id: account
        Column {
            id: accountPage
            // The panel has a property "view" of its own: its bindings reach this page through these names.
            readonly property var panelModel: view.model.account
            readonly property var translate: view.t
            readonly property bool signedIn: panelModel.view === "signedIn" || panelModel.view === "profile"
            spacing: 12
            Component.onCompleted: panelModel.refresh()
            // The account state's messages (the sign-out's among them) as snacks.
            Connections {
                target: accountPage.panelModel
                function onSnack(text) { view.app.snack(view.t(text)) }
            }
            SettingsSection {
                objectName: "accountSection"
                ProgressBar { width: parent.width; indeterminate: true; visible: !accountPage.panelModel.known || accountPage.panelModel.busy }
                SettingRow {
                    objectName: "accountTile"
                    visible: accountPage.signedIn
                    icon: "account"
                    title: accountPage.panelModel.account.accountTitle || ""
                    subtitle: accountPage.panelModel.account.accountSubtitle || ""
                    Button {
                        objectName: "signOutButton"
                        flat: true
                        enabled: !accountPage.panelModel.busy
                        text: view.t("Se déconnecter")
                        onClicked: confirmSignOut.open()
                    }
                }
                SettingRow {
                    objectName: "keyringNotice"
                    visible: accountPage.signedIn && title !== ""
                    icon: "info_circle"
                    title: accountPage.panelModel.account.keyringNotice || ""
                    subtitle: view.t("Installez gnome-keyring (ou un autre service de secrets) pour rester connecté d'un démarrage à l'autre.")
                }
                SettingRow {
                    objectName: "profileTile"
                    visible: accountPage.signedIn && title !== ""
                    icon: "building"
                    title: accountPage.panelModel.account.profileTitle || ""
                    subtitle: accountPage.panelModel.account.profileSubtitle || ""
                }
                // The account's backup: the running step, the failure, or the last sync with its summary.
                SettingRow {
                    objectName: "cloudTile"
                    visible: accountPage.signedIn
                    icon: view.app.cloudSync.failed ? "info_circle" : "global"
                    title: view.t("Sauvegarde du compte")
                    subtitle: view.app.cloudSync.subtitle
                }
                ProgressBar {
                    visible: accountPage.signedIn && view.app.cloudSync.busy
                    width: parent.width
                    height: 2
                    indeterminate: view.app.cloudSync.progress < 0
                    value: Math.max(0, view.app.cloudSync.progress)
                }
                // The account's page on the web site, in the browser.
                Button {
                    objectName: "editProfileButton"
                    visible: accountPage.signedIn
                    x: 16
                    flat: true
                    contentItem: Row {
                        spacing: 8
                        GlyphIcon { glyph: Glyphs.user; size: 18; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "editProfileText"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: view.t("Modifier mon profil")
                            color: Theme.accent
                            font.pixelSize: 14
                        }
                    }
                    background: Rectangle { radius: 18; color: Theme.accentSoft; implicitHeight: 36 }
                    onClicked: view.app.cloudSync.editProfile()
                }
                Item { visible: accountPage.signedIn; width: 1; height: 10 }
                Item {
                    visible: !accountPage.signedIn
                    width: parent.width
                    implicitHeight: signInPanel.implicitHeight + 16
                    AccountPanel {
                        id: signInPanel
                        y: 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(460, parent.width - 32)
                        model: accountPage.panelModel
                        t: accountPage.translate
                    }
                }
            }
        }
    }

    Component {
        id: projection
        ProjectionSettingsPage { app: view.app }
    }

    Component {
        id: network
        NetworkSettingsSection { app: view.app }
    }

    Component {
        id: about
        Column {
        width: parent ? parent.width : 0
        spacing: 12
        SettingsSection {
            objectName: "aboutSection"
            // The application update card; its plain row while no updater runs.
            AppUpdateCard { app: view.app }
            SettingRow {
                objectName: "shortcutsRow"
                icon: "keyboard"
                title: view.t("Raccourcis clavier")
                subtitle: view.t("Ctrl+F recherche, Ctrl+Espace lecture/pause, Ctrl+← / Ctrl+→ phrase précédente/suivante, Maj+clic pour sélectionner une plage")
            }
        }
        SettingsSection {
            SettingRow {
                title: view.t("Envoyer automatiquement les rapports de plantage")
                subtitle: view.t("Le journal du plantage et les informations système, sans vos coordonnées.")
                SorelSwitch { objectName: "crashReportsSwitch"; checked: view.model.autoCrashReports
                         enabled: view.model.crashReportsChangeable; onToggled: view.model.setAutoCrashReports(checked) }
            }
            SettingRow {
                objectName: "journalFolderRow"
                icon: "link"
                title: view.t("Dossier du journal de l'application")
                subtitle: view.model.journalFolder
                tappable: true
                onTapped: view.model.openJournalFolder()
            }
        }
    }
    }

    SorelDialog {
        id: confirmClear
        objectName: "confirmClearAudio"
        anchors.centerIn: parent
        modal: true
        title: view.t("Supprimer les audios téléchargés ?")
        Label { textFormat: Text.PlainText; text: view.t("Ils resteront disponibles en streaming tant que le serveur est joignable.") }
        footer: DialogButtonBox {
            Button { text: view.t("Annuler"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            PrimaryButton { objectName: "confirmClearButton"; text: view.t("Supprimer")
                     DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: view.model.clearAudioCache()
    }

    SorelDialog {
        id: confirmSignOut
        objectName: "confirmSignOut"
        anchors.centerIn: parent
        modal: true
        title: view.t("Garder mes données sur ce poste ?")
        Label { textFormat: Text.PlainText; text: view.t("Effacer retire aussi les médias de ce poste : ils ne sont pas envoyés sur le compte.")
                wrapMode: Text.WordWrap; width: 420 }
        footer: DialogButtonBox {
            Button { text: view.t("Annuler"); flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "wipeSignOutButton"; text: view.t("Effacer de ce poste"); flat: true
                     onClicked: { confirmSignOut.close(); view.model.account.confirmSignOut(false) } }
            PrimaryButton { objectName: "confirmSignOutButton"; text: view.t("Garder")
                     DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: view.model.account.confirmSignOut(true)
    }
}
