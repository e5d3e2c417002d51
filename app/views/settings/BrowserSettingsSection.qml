import QtQuick
import QtQuick.Controls
import LaSorel.Ui
import LaSorel

// The settings page "navigateur": the browser's options in three groups, the clearing of browsing data and the
// close button. Every control goes through the section's model.
Column {
    id: section
    objectName: "browserSettingsSection"
    property var app
    readonly property var model: app.openPage("browserSettings")
    function t(text, values) { return section.app.tr(text, section.app.textRevision, values || {}) }
    spacing: 12

    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
        topPadding: 8
    }
    component OptionSwitch: SorelSwitch {
        property string option
        objectName: "browserSwitch:" + option
        checked: section.model ? section.model.switches[option] === true : false
        // The option's stored value is inverted, whatever the switch shows.
        onToggled: { section.model.toggle(option); checked = Qt.binding(() => section.model.switches[option] === true) }
    }

    Heading { text: section.t("Général") }
    SettingsSection {
        SettingRow {
            title: section.t("Page d'accueil")
            subtitle: section.t("Ouverte au démarrage du navigateur et dans les nouveaux onglets")
            TextField {
                id: homeField
                objectName: "browserHome"
                width: 320
                // Follows the stored home page while the operator is not typing in it.
                readonly property string stored: section.model ? section.model.home : ""
                onStoredChanged: if (!activeFocus) text = stored
                Component.onCompleted: text = stored
                onAccepted: section.model.saveHome(text)
                onActiveFocusChanged: if (!activeFocus) { section.model.saveHome(text); text = stored }
            }
        }
        SettingRow {
            title: section.t("Moteur de recherche")
            subtitle: section.t("Utilisé quand le texte tapé dans la barre d'adresse n'est pas une adresse")
            PlainComboBox {
                objectName: "browserSearch"
                flat: true
                model: section.model ? section.model.searchEntries : []
                textRole: "label"
                valueRole: "value"
                currentIndex: section.model ? section.model.searchIndex : -1
                onActivated: (i) => { if (i >= 0) section.model.chooseSearch(valueAt(i)) }
            }
        }
        SettingRow {
            title: section.t("Mise en veille des onglets")
            subtitle: section.t("Un onglet ni affiché, ni projeté, ni en lecture est libéré après ce délai (comme Chrome) ; il garde son adresse et sa position, et se recharge quand on l'ouvre")
            PlainComboBox {
                objectName: "browserSleep"
                flat: true
                model: section.model ? section.model.sleepEntries : []
                textRole: "label"
                valueRole: "minutes"
                currentIndex: section.model ? section.model.sleepIndex : -1
                onActivated: (i) => { if (i >= 0) section.model.chooseSleep(valueAt(i)) }
            }
        }
        SettingRow { title: section.t("Couper le son des pages"); OptionSwitch { option: "muted" } }
        SettingRow {
            title: section.t("Mode sombre (couleurs inversées)")
            subtitle: section.t("Sur les pages de l'opérateur et sur les écrans")
            OptionSwitch { option: "invert" }
        }
    }

    Heading { text: section.t("Projection") }
    SettingsSection {
        SettingRow { title: section.t("Masquer le curseur sur la projection"); OptionSwitch { option: "hideCursor" } }
        SettingRow {
            title: section.t("Même cadrage que mon écran")
            subtitle: section.t("Les écrans montrent la page ajustée à la largeur, comme chez l'opérateur")
            OptionSwitch { option: "fitWidth" }
        }
        SettingRow { title: section.t("Les écrans suivent le défilement"); OptionSwitch { option: "followScroll" } }
        SettingRow {
            title: section.t("Vidéos synchronisées")
            subtitle: section.t("Lecture, pause, position et plein écran suivent sur les écrans (toujours sans le son)")
            OptionSwitch { option: "syncMedia" }
        }
    }

    Heading { text: section.t("Données de navigation") }
    SettingsSection {
        Repeater {
            model: section.model ? section.model.dataRows : []
            SettingRow {
                id: dataRow
                required property var modelData
                title: modelData.title
                subtitle: modelData.text
                SorelCheckBox {
                    objectName: "browserData:" + dataRow.modelData.key
                    checked: dataRow.modelData.ticked
                    onToggled: section.model.setTicked(dataRow.modelData.key, checked)
                }
            }
        }
        Row {
            x: 16
            spacing: 12
            topPadding: 8
            bottomPadding: 12
            Button {
                id: clearButton
                objectName: "browserClear"
                enabled: section.model ? section.model.canClear : false
                text: section.t("Effacer les données")
                icon.name: "delete"
                // A destructive action: the danger fill and its label, or, while there is nothing to clear, the
                // surface with the disabled colour (a faded fill left its label at 1.8:1).
                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 40
                    radius: 6
                    color: clearButton.enabled ? (clearButton.down ? Qt.darker(Theme.danger, 1.15) : Theme.danger)
                                               : Theme.surface
                    border.width: clearButton.enabled ? 0 : 1
                    border.color: Theme.border
                }
                contentItem: Text {
                    objectName: "browserClearLabel"
                    leftPadding: clearBusy.visible ? 22 : 0
                    text: clearButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: 600
                    color: clearButton.enabled ? Theme.onDanger : Theme.disabled
                }
                onClicked: confirm.open()
                BusyIndicator {
                    id: clearBusy
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                    width: 18; height: 18
                    visible: section.model ? section.model.clearing : false
                    running: visible
                }
            }
            Button {
                objectName: "browserClose"
                visible: section.model ? section.model.open : false
                flat: true
                text: section.model ? section.model.closeText : ""
                onClicked: section.model.closeBrowser()
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "browserClearConfirm"
        app: section.app
        title: section.t("Effacer les données de navigation ?")
        text: section.model ? section.model.confirmation() : ""
        confirmText: section.t("Effacer")
        danger: true
        onAboutToShow: text = section.model.confirmation()
        onConfirmed: section.model.clear()
    }
}
