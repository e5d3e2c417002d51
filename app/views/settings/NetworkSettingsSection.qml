import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The phone remote control: the switch with the status, the error, the access code, the port and, while the
// host runs, the addresses to open on a phone.
Column {
    id: section
    property var app
    readonly property var model: app.networkSettings()
    function t(text, values) { return section.app.tr(text, section.app.textRevision, values || {}) }
    spacing: 12

    SettingsSection {
        SettingRow {
            objectName: "remoteRow"
            title: section.t("Télécommande réseau")
            subtitle: section.model.status
            SorelSwitch {
                id: remoteSwitch
                objectName: "remoteSwitch"
                checked: section.model.enabled
                onToggled: section.model.setEnabled(checked)
                HoverHandler { id: switchHover }
                PlainToolTip { visible: switchHover.hovered; text: section.model.firewallHint; delay: 400 }
            }
        }
        Rectangle {
            objectName: "remoteError"
            visible: section.model.error !== ""
            x: 16
            width: parent.width - 32
            height: visible ? errorText.implicitHeight + 16 : 0
            radius: 8
            color: Qt.rgba(0xE5 / 255, 0x48 / 255, 0x4D / 255, 0.12)
            Text {
                id: errorText
                anchors { fill: parent; margins: 8 }
                textFormat: Text.PlainText
                text: section.model.error
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }
        SettingRow {
            title: section.t("Code d'accès")
            TextEdit {
                objectName: "remoteCode"
                anchors.verticalCenter: parent.verticalCenter
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: section.model.code
                color: Theme.text
                font.pointSize: 22
                font.bold: true
                font.letterSpacing: 4
            }
            Button {
                objectName: "newCodeButton"
                flat: true
                text: section.t("Nouveau code")
                onClicked: section.model.newCode()
            }
        }
        SettingRow {
            title: section.t("Port")
            Loader {
                // Made anew whenever the stored port changes, so it shows the stored (bounded) value.
                id: portLoader
                readonly property int stored: section.model.port
                onStoredChanged: { sourceComponent = null; sourceComponent = portField }
                sourceComponent: portField
            }
        }
    }

    Component {
        id: portField
        TextField {
            objectName: "remotePort"
            width: 100
            text: String(section.model.port)
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onAccepted: section.model.submitPort(text)
        }
    }

    Text {
        objectName: "remoteAddressesHeading"
        visible: section.model.running
        textFormat: Text.PlainText
        text: section.t("Adresses à ouvrir sur le téléphone")
        color: Theme.muted
        font.weight: Font.DemiBold
        HoverHandler { id: headingHover }
        PlainToolTip {
            visible: headingHover.hovered
            text: section.t("Écran de scène : ajoutez /scene à l'adresse. Sur Android, utilisez l'adresse IP.")
            delay: 400
        }
    }
    Repeater {
        model: section.model.running ? section.model.urls : []
        Row {
            id: urlRow
            required property string modelData
            objectName: "remoteUrl"
            spacing: 8
            TextEdit {
                anchors.verticalCenter: parent.verticalCenter
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: urlRow.modelData
                color: Theme.accent
                font.pointSize: 15
                font.weight: Font.DemiBold
            }
            ToolIconButton {
                objectName: "copyUrlButton"
                glyph: Glyphs.copy
                tooltip: section.t("Copier")
                onClicked: section.model.copy(urlRow.modelData)
            }
        }
    }
}
