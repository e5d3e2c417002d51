import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The settings page "ia": the provider used by default, then the card that sets it up (its access, the API key
// or the local assistant's installation and sign-in, the model). Every change goes through the section's model,
// which says whether it was stored.
Column {
    id: section
    objectName: "aiSettingsSection"
    property var app
    readonly property var model: app.openPage("aiSettings")
    readonly property var card: model ? model.view : ({})
    function t(text, values) { return section.app.tr(text, section.app.textRevision, values || {}) }
    spacing: 12

    // A framed box; the card of the default provider is drawn in the accent colour.
    component Panel: Rectangle {
        property bool highlighted: false
        default property alias content: inner.data
        width: section.width
        implicitHeight: inner.implicitHeight + 32
        radius: 14
        color: Theme.surface
        border.color: highlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6) : Theme.border
        Column { id: inner; x: 16; y: 16; width: parent.width - 32; spacing: 12 }
    }
    component Chip: Rectangle {
        property alias text: chipText.text
        property bool done: false
        readonly property color tint: done ? "#22C55E" : Theme.muted
        implicitWidth: chipRow.implicitWidth + 20
        implicitHeight: 26
        radius: 20
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            SorelIcon { name: parent.parent.done ? "tick_circle" : "record_circle"; size: 13; color: parent.parent.tint }
            Text { id: chipText; textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.DemiBold; color: parent.parent.tint }
        }
    }
    // Two or more choices side by side, the current one filled.
    component Segments: SegmentedControl {
        id: segments
        property var choices: [] // {key, label}
        property string current
        signal chosen(string key)
        Repeater {
            model: segments.choices
            SegmentButton {
                required property var modelData
                objectName: "segment:" + modelData.key
                text: modelData.label
                checked: segments.current === modelData.key
                onClicked: { if (segments.current !== modelData.key) segments.chosen(modelData.key); checked = Qt.binding(() => segments.current === modelData.key) }
            }
        }
    }
    component Step: Row {
        property bool done: false
        property string title
        property string line
        default property alias buttons: stepButtons.data
        spacing: 10
        width: parent ? parent.width : 0
        SorelIcon { name: parent.done ? "tick_circle" : "record_circle"; size: 18; color: parent.done ? "#22C55E" : Theme.muted }
        Column {
            width: parent.width - 28
            spacing: 4
            Text { objectName: "stepTitle"; textFormat: Text.PlainText; text: parent.parent.title; color: Theme.text; font.pixelSize: 13; font.weight: Font.DemiBold; width: parent.width; wrapMode: Text.Wrap }
            Text { objectName: "stepLine"; textFormat: Text.PlainText; visible: text !== ""; text: parent.parent.line; color: Theme.muted; font.pixelSize: 12; width: parent.width; wrapMode: Text.WrapAnywhere }
            Row { id: stepButtons; spacing: 8 }
        }
    }

    SkeletonParagraphs {
        objectName: "aiSettingsLoading"
        visible: section.model && section.model.phase === "loading"
        width: section.width
        height: visible ? 120 : 0
        paragraphs: 2
        linesPerParagraph: 3
        withTitle: false
        lineHeight: 12
        maxWidth: 700
        padding: 8
    }

    Column {
        visible: section.model && section.model.phase === "failed"
        width: section.width
        spacing: 8
        Text {
            objectName: "aiSettingsError"
            textFormat: Text.PlainText
            text: section.model ? section.model.errorText : ""
            color: Theme.muted
            width: parent.width
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "aiSettingsRetry"
            text: section.t("Réessayer")
            onClicked: section.model.retry()
        }
    }

    Panel {
        visible: section.model && section.model.phase === "ready"
        Row {
            spacing: 12
            SorelIcon { name: "magic_star"; size: 20; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: section.t("Assistant utilisé par défaut")
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Segments {
                objectName: "aiProviderChoice"
                choices: [{ key: "claude", label: "Claude" }, { key: "openai", label: "ChatGPT" }]
                current: section.model ? section.model.provider : ""
                onChosen: key => section.model.setProvider(key)
            }
        }
    }

    // Made anew for each card, so its fields start from the stored values of the card's provider.
    Loader {
        active: section.model && section.model.phase === "ready"
        readonly property int card: section.model ? section.model.card : 0
        onCardChanged: { sourceComponent = null; sourceComponent = providerCard }
        sourceComponent: providerCard
        width: section.width
    }

    Component {
        id: providerCard
        Panel {
            objectName: "aiProviderCard"
            highlighted: true
            readonly property bool account: section.card.access === "account"

            Item {
                width: parent.width
                height: 40
                Rectangle {
                    id: badge
                    width: 32; height: 32; radius: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)
                    Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: section.card.badge ?? ""; color: Theme.accent; font.bold: true }
                }
                Column {
                    anchors { left: badge.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    Text { objectName: "aiCardLabel"; textFormat: Text.PlainText; text: section.card.label ?? ""; color: Theme.text; font.pixelSize: 15; font.weight: Font.DemiBold }
                    Text { textFormat: Text.PlainText; text: section.t("Par défaut"); color: Theme.accent; font.pixelSize: 12 }
                }
                BusyIndicator {
                    objectName: "aiChecking"
                    visible: section.card.checking === true && account
                    running: visible
                    width: 16; height: 16
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                }
                Chip {
                    objectName: "aiChip"
                    visible: !(section.card.checking === true && account)
                    text: section.card.chipText ?? ""
                    done: section.card.chipDone === true
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                }
            }

            Segments {
                objectName: "aiAccessChoice"
                choices: [{ key: "account", label: section.card.accountLabel ?? "" }, { key: "apiKey", label: section.t("Clé API") }]
                current: section.card.access ?? ""
                onChosen: key => section.model.setAccess(key)
            }

            // The key.
            Column {
                visible: !account
                width: parent.width
                spacing: 6
                Row {
                    spacing: 4
                    width: parent.width
                    TextField {
                        id: keyField
                        objectName: "aiKeyField"
                        width: parent.width - 80
                        placeholderText: section.t("Clé API")
                        text: section.model ? section.model.startKey : ""
                        echoMode: showKey.selected ? TextInput.Normal : TextInput.Password
                        passwordCharacter: "•"
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        // Written when the editing ends (Enter or leaving the field), never per keystroke.
                        onEditingFinished: section.model.saveKey(text, modelField.text, true)
                        onAccepted: section.model.saveKey(text, modelField.text)
                    }
                    ToolIconButton {
                        id: showKey
                        objectName: "aiShowKey"
                        glyph: Glyphs.eyeSlash
                        tooltip: selected ? section.t("Masquer") : section.t("Afficher")
                        onClicked: selected = !selected
                    }
                    ToolIconButton {
                        objectName: "aiClearKey"
                        visible: section.card.keyStored === true
                        glyph: Glyphs.trash
                        tooltip: section.t("Effacer la clé")
                        onClicked: { keyField.text = ""; section.model.clearKey() }
                    }
                }
                Button {
                    objectName: "aiKeyPage"
                    flat: true
                    text: section.t("Créer une clé")
                    onClicked: section.model.openKeyPage()
                }
            }

            // The local assistant.
            Rectangle {
                visible: account
                width: parent.width
                implicitHeight: steps.implicitHeight + 24
                radius: 10
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.05)
                Column {
                    id: steps
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 12
                    Step {
                        objectName: "aiInstallStep"
                        done: section.card.installed === true
                        title: section.card.installTitle ?? ""
                        line: section.card.installLine ?? ""
                        Button {
                            objectName: "aiCopyInstall"
                            visible: section.card.installed !== true
                            text: section.t("Copier la commande")
                            onClicked: section.model.copyInstall()
                        }
                        Button {
                            objectName: "aiInstallPage"
                            visible: section.card.installed !== true
                            flat: true
                            text: section.t("Page d'installation")
                            onClicked: section.model.openInstallPage()
                        }
                    }
                    Step {
                        objectName: "aiSignInStep"
                        done: section.card.signedIn === true
                        title: section.card.signInTitle ?? ""
                        line: section.card.signInLine ?? ""
                        PrimaryButton {
                            objectName: "aiSignIn"
                            visible: section.card.canSignIn === true
                            text: section.t("Se connecter")
                            onClicked: section.model.openLogin()
                        }
                        Button {
                            objectName: "aiCheck"
                            flat: true
                            enabled: section.card.checking !== true
                            text: section.t("Vérifier")
                            onClicked: section.model.check()
                        }
                    }
                }
            }

            Row {
                spacing: 8
                width: parent.width
                Column {
                    width: parent.width - saveButton.width - 8
                    TextField {
                        id: modelField
                        objectName: "aiModelField"
                        width: parent.width
                        placeholderText: section.t("Modèle (facultatif)") + " — " + (section.card.modelHint ?? "")
                        text: section.model ? section.model.startModel : ""
                        onAccepted: section.model.saveModel(text)
                    }
                    Text {
                        objectName: "aiModelError"
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: section.model ? section.model.modelError : ""
                        color: Theme.error
                        font.pixelSize: 12
                    }
                }
                Button {
                    id: saveButton
                    objectName: "aiSave"
                    text: section.t("Enregistrer")
                    onClicked: account ? section.model.saveModel(modelField.text) : section.model.saveKey(keyField.text, modelField.text)
                }
            }
        }
    }
}
