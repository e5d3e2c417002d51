import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The feedback dialog over the state of one draft ("Envoyer un avis", "Signaler un problème", "Rapport de
// plantage"). A click outside does not dismiss it; Escape and the close button act as "Annuler".
SorelDialog {
    id: dialog
    objectName: "feedbackDialog"
    property var app
    property var model: null
    readonly property bool crash: model !== null && model.kind === "crash"
    readonly property int revision: app ? app.textRevision : 0
    function t(text, values) { return dialog.app.tr(text, dialog.revision, values || {}) }

    width: Math.min(640, parent ? parent.width - 48 : 640)
    height: Math.min(780, parent ? parent.height - 48 : 780)
    closePolicy: Popup.CloseOnEscape
    title: model ? t(model.title) : ""

    function show(state) {
        model = state
        open()
    }
    onRejected: if (model) model.cancel()
    Connections {
        target: dialog.model
        function onCloseRequested() { dialog.close() }
    }

    header: RowLayout {
        spacing: 10
        GlyphIcon {
            Layout.leftMargin: 20
            Layout.topMargin: 12
            glyph: dialog.crash ? Glyphs.warning : Glyphs.megaphone
            color: dialog.crash ? Theme.error : Theme.accent
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: dialog.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        ToolButton {
            objectName: "feedbackClose"
            Layout.rightMargin: 12
            Layout.topMargin: 8
            text: "✕"
            enabled: dialog.model && !dialog.model.sending
            onClicked: dialog.model.cancel()
            PlainToolTip { text: dialog.t("Fermer"); visible: parent.hovered }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: scroller.availableWidth
            spacing: 8

            Label {
                objectName: "feedbackCrashText"
                visible: dialog.crash
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.model ? dialog.model.crashText : ""
                // The countdown's seconds.
                Timer {
                    interval: 1000
                    repeat: true
                    running: dialog.crash && dialog.visible && dialog.model !== null
                    onTriggered: dialog.model.tick()
                }
            }
            SorelCheckBox {
                objectName: "feedbackAutoCrashReports"
                visible: dialog.crash && dialog.model && dialog.model.reference === ""
                text: dialog.t("Envoyer automatiquement les rapports de plantage")
                checked: dialog.model ? dialog.model.autoCrashReports : true
                onToggled: dialog.model.autoCrashReports = checked
            }
            Label {
                objectName: "feedbackReference"
                visible: dialog.crash && dialog.model && dialog.model.reference !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                color: Theme.accent
                text: dialog.model ? dialog.t("Rapport envoyé (référence {ref}).", { ref: dialog.model.reference }) : ""
            }

            GroupLabel { text: dialog.t("Coordonnées") }
            TextField {
                objectName: "feedbackEmail"
                Layout.fillWidth: true
                placeholderText: dialog.crash ? dialog.t("E-mail (facultatif)") : dialog.t("E-mail")
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: dialog.model ? dialog.model.email : ""
                onTextEdited: dialog.model.email = text
            }
            Label { visible: text !== ""; text: dialog.model && dialog.model.errors.email ? dialog.t(dialog.model.errors.email) : ""; color: Theme.error; textFormat: Text.PlainText; font.pixelSize: 12 }
            TextField {
                objectName: "feedbackName"
                Layout.fillWidth: true
                placeholderText: dialog.t("Nom complet")
                text: dialog.model ? dialog.model.fullName : ""
                onTextEdited: dialog.model.fullName = text
            }

            GroupLabel { text: dialog.t("Détails") }
            PlainComboBox {
                objectName: "feedbackType"
                visible: !dialog.crash
                Layout.fillWidth: true
                model: dialog.model ? dialog.model.requestTypeLabels.map(label => dialog.t(label)) : []
                currentIndex: dialog.model ? dialog.model.requestTypeIndex : 0
                onActivated: (index) => dialog.model.chooseRequestType(index)
            }
            Label { visible: text !== ""; text: dialog.model && dialog.model.errors.type ? dialog.t(dialog.model.errors.type) : ""; color: Theme.error; textFormat: Text.PlainText; font.pixelSize: 12 }
            TextField {
                objectName: "feedbackSubject"
                Layout.fillWidth: true
                placeholderText: dialog.t("Objet")
                maximumLength: 200
                text: dialog.model ? dialog.model.subject : ""
                onTextEdited: dialog.model.subject = text
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: dialog.model && dialog.model.errors.subject ? Theme.error : Theme.muted
                text: dialog.model && dialog.model.errors.subject ? dialog.t(dialog.model.errors.subject)
                      : dialog.t("Un titre d'une ligne pour votre demande.") + "  " + (dialog.model ? dialog.model.subject.length : 0) + "/200"
            }
            TextArea {
                objectName: "feedbackDescription"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(5 * font.pixelSize * 1.4, Math.min(implicitHeight, 10 * font.pixelSize * 1.4))
                wrapMode: TextArea.Wrap
                placeholderText: dialog.model ? dialog.t(dialog.model.descriptionHint) : ""
                text: dialog.model ? dialog.model.description : ""
                onTextChanged: if (dialog.model && text !== dialog.model.description) dialog.model.description = text
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: dialog.model && dialog.model.errors.description ? Theme.error : Theme.muted
                text: dialog.model && dialog.model.errors.description ? dialog.t(dialog.model.errors.description)
                      : (dialog.model ? dialog.model.description.length : 0) + "/10000"
            }
            Label {
                visible: dialog.model && dialog.model.requestTypeIndex === 1
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.muted
                text: [dialog.t("Pour nous aider, indiquez :"), dialog.t("• une description claire du problème ;"),
                       dialog.t("• les étapes pour le reproduire ;"), dialog.t("• le résultat attendu ;"),
                       dialog.t("• le résultat obtenu.")].join("\n")
            }

            GroupLabel { text: dialog.t("Pièces jointes") }
            Repeater {
                objectName: "feedbackAttachments"
                model: dialog.model ? dialog.model.attachments : []
                delegate: RowLayout {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    GlyphIcon {
                        glyph: modelData.source === "journal" ? Glyphs.copy : modelData.source === "systemInfo" ? Glyphs.monitor
                               : modelData.source === "screenshot" ? Glyphs.image : Glyphs.folder
                    }
                    Label { Layout.fillWidth: true; text: modelData.name; textFormat: Text.PlainText; elide: Text.ElideMiddle }
                    Label { text: modelData.size; textFormat: Text.PlainText; color: Theme.muted }
                    ToolButton {
                        text: "✕"
                        onClicked: dialog.model.removeAttachment(index)
                        PlainToolTip { text: dialog.t("Retirer"); visible: parent.hovered }
                    }
                }
            }
            Label {
                objectName: "feedbackAttachmentsError"
                visible: text !== ""
                text: dialog.model && dialog.model.errors.attachments ? dialog.t(dialog.model.errors.attachments) : ""
                color: Theme.error
                textFormat: Text.PlainText
                font.pixelSize: 12
            }
            Button {
                objectName: "feedbackAdd"
                text: dialog.t("Ajouter des pièces jointes…")
                flat: true
                onClicked: addMenu.popup()
                SorelMenu {
                    id: addMenu
                    SorelMenuItem { text: dialog.t("Journal de l'application"); onTriggered: dialog.model.addAttachment("journal") }
                    SorelMenuItem { text: dialog.t("Informations système"); onTriggered: dialog.model.addAttachment("systemInfo") }
                    SorelMenuItem { text: dialog.t("Fichier…"); onTriggered: dialog.model.addAttachment("file") }
                    SorelMenuItem {
                        text: dialog.t("Capture d'écran de La Sorel")
                        visible: dialog.model && dialog.model.hasScreenshot
                        height: visible ? implicitHeight : 0
                        onTriggered: dialog.model.addAttachment("screenshot")
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                Label { text: dialog.t("La Sorel peut utiliser des données de l'utilisateur et du système pour comprendre votre retour et améliorer ses services, conformément à sa "); textFormat: Text.PlainText; color: Theme.muted; font.pixelSize: 12; wrapMode: Text.Wrap; width: Math.min(implicitWidth, parent.width) }
                Label { text: dialog.t("Politique de confidentialité"); textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 12; TapHandler { onTapped: dialog.model.openLink("/confidentialite") } }
                Label { text: dialog.t(" et à ses "); textFormat: Text.PlainText; color: Theme.muted; font.pixelSize: 12 }
                Label { text: dialog.t("Conditions d'utilisation"); textFormat: Text.PlainText; color: Theme.accent; font.pixelSize: 12; TapHandler { onTapped: dialog.model.openLink("/conditions") } }
                Label { text: "."; textFormat: Text.PlainText; color: Theme.muted; font.pixelSize: 12 }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "feedbackCancel"
            text: dialog.t("Annuler")
            flat: true
            enabled: dialog.model && !dialog.model.sending
            onClicked: dialog.model.cancel()
        }
        PrimaryButton {
            objectName: "feedbackSend"
            text: dialog.model && dialog.model.sending ? "" : dialog.t("Envoyer")
            enabled: dialog.model && !dialog.model.sending
            onClicked: dialog.model.send()
            BusyIndicator { anchors.centerIn: parent; width: 20; height: 20; visible: dialog.model && dialog.model.sending; running: visible }
        }
    }
}
