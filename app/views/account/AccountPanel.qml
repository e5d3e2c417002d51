import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The account panel: the entry form (sign-in or registration), the e-mail code step, the password step, the
// profile completion form and the signed-in card, as the panel's model chooses. `done` is the card's "Continuer",
// `other` the completion form's "Utiliser un autre compte"; each is absent when null.
Column {
    id: panel
    objectName: "accountPanel"
    property var model
    property var t
    property var done: null
    property var other: null
    // Under the offline notice: what the host does without an account (the set-up goes on).
    property string offlineNote: ""
    readonly property string view: model.view
    readonly property color errorColor: "#E5484D"
    spacing: 12

    component Heading: Column {
        property string title
        property string subtitle
        width: parent ? parent.width : 0
        spacing: 6
        Text { textFormat: Text.PlainText; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
               color: Theme.text; font.pixelSize: 20; font.weight: Font.DemiBold; text: parent.title }
        Text { textFormat: Text.PlainText; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
               color: Theme.muted; font.pixelSize: 13; lineHeight: 1.3; text: parent.subtitle; visible: text !== "" }
    }
    component FieldError: Text {
        textFormat: Text.PlainText
        width: parent ? parent.width : 0
        visible: text !== ""
        wrapMode: Text.WordWrap
        color: panel.errorColor
        font.pixelSize: 12
    }
    component Busy: BusyIndicator { width: 22; height: 22; anchors.centerIn: parent }
    component EyeButton: ToolIconButton {
        property bool shown: false
        size: 40
        glyph: Theme.iconGlyph(shown ? "conceal" : "reveal")
        tooltip: panel.t(shown ? "Masquer le mot de passe" : "Afficher le mot de passe")
        onClicked: shown = !shown
    }

    // The entry view.
    Column {
        visible: panel.view === "signIn" || panel.view === "registerAddress"
        width: panel.width
        spacing: 14
        Heading {
            title: panel.t(panel.model.registering ? "Créez votre compte" : "Connectez-vous")
            subtitle: panel.t(panel.model.registering
                ? "Renseignez ces informations : un code de vérification sera envoyé à votre adresse e-mail."
                : "Un compte est nécessaire pour utiliser La Sorel : il garde votre configuration, vos agendas, modèles, recueils, partitions et annotations.")
        }
        SegmentedControl {
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: [{ registering: false, label: "Se connecter", name: "modeSignIn" },
                        { registering: true, label: "Créer un compte", name: "registerLink" }]
                SegmentButton {
                    required property var modelData
                    objectName: modelData.name
                    checked: panel.model.registering === modelData.registering
                    text: panel.t(modelData.label)
                    onClicked: panel.model.chooseRegistration(modelData.registering)
                }
            }
        }
        // Sign-in form.
        Column {
            visible: !panel.model.registering
            width: parent.width
            spacing: 10
            TextField {
                id: login
                objectName: "loginField"
                width: parent.width
                selectByMouse: true
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                placeholderText: panel.t("E-mail ou nom d'utilisateur")
                onAccepted: password.forceActiveFocus()
            }
            Row {
                width: parent.width
                TextField {
                    id: password
                    objectName: "passwordField"
                    width: parent.width - eye.width
                    selectByMouse: true
                    echoMode: eye.shown ? TextInput.Normal : TextInput.Password
                    placeholderText: panel.t("Mot de passe")
                    onAccepted: if (!panel.model.busy) signIn.clicked()
                }
                EyeButton { id: eye; objectName: "loginEye" }
            }
            PrimaryButton {
                id: signIn
                objectName: "signInButton"
                width: parent.width
                enabled: !panel.model.busy
                text: panel.model.busy ? "" : panel.t("Se connecter")
                onClicked: panel.model.signIn(login.text, password.text)
                Busy { visible: panel.model.busy; running: visible }
            }
        }
        // Registration form: a new one each time the model makes one; made only while shown, so that its fields'
        // names are those of one form.
        Loader {
            active: panel.view === "registerAddress"
            width: parent.width
            sourceComponent: ProfileForm {
                form: panel.model.registrationForm
                panelModel: panel.model
                t: panel.t
                submitLabel: panel.t("Enregistrer")
            }
        }
        // Google.
        Row {
            width: parent.width
            spacing: 8
            Rectangle { width: (parent.width - orText.width - 16) / 2; height: 1; color: Theme.border; anchors.verticalCenter: parent.verticalCenter }
            Text { id: orText; textFormat: Text.PlainText; text: panel.t("ou"); color: Theme.muted; font.pixelSize: 12 }
            Rectangle { width: (parent.width - orText.width - 16) / 2; height: 1; color: Theme.border; anchors.verticalCenter: parent.verticalCenter }
        }
        Button {
            id: google
            objectName: "googleButton"
            width: parent.width
            flat: true
            enabled: panel.model.googleEnabled
            onClicked: panel.model.signInWithGoogle()
            contentItem: Row {
                spacing: 10
                leftPadding: (google.availableWidth - width) / 2
                GoogleMark { size: 18; anchors.verticalCenter: parent.verticalCenter }
                Text { textFormat: Text.PlainText; text: panel.t("Continuer avec Google"); color: google.enabled ? Theme.text : Theme.muted
                       anchors.verticalCenter: parent.verticalCenter }
            }
            background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.border }
            // Disabled buttons hear no hover: a mouse area of its own shows why.
            MouseArea { id: googleHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            PlainToolTip {
                objectName: "googleTip"
                visible: googleHover.containsMouse && text !== ""
                text: panel.model.googleOffered ? "" : panel.t("Connexion Google non configurée sur le serveur")
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "accountMessage"
            visible: text !== "" && !panel.model.busy
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: panel.model.offline ? Theme.muted : panel.errorColor
            font.pixelSize: 13
            text: panel.t(panel.model.message)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "offlineNote"
            visible: panel.model.offline && panel.offlineNote !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.pixelSize: 13
            text: panel.t(panel.offlineNote)
        }
    }

    // The code step.
    Column {
        visible: panel.view === "registerCode"
        width: panel.width
        spacing: 12
        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "email"; size: 40; color: Theme.accent }
        Heading {
            title: panel.t("Vérifiez votre adresse e-mail")
            subtitle: panel.t("Saisissez le code à 6 chiffres envoyé à {email}. Pensez aux courriers indésirables.",
                              { email: panel.model.email })
        }
        TextField {
            id: code
            objectName: "codeField"
            width: parent.width
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 26
            font.letterSpacing: 8
            placeholderText: "······"
            maximumLength: 6
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            inputMethodHints: Qt.ImhDigitsOnly
            focus: visible
            // The sixth digit verifies at once.
            onTextChanged: if (text.length === 6 && !panel.model.codeBusy) panel.model.verifyCode(text)
            onAccepted: if (!panel.model.codeBusy) panel.model.verifyCode(text)
            Connections {
                target: panel.model
                function onFormsChanged() { code.text = "" }
            }
        }
        FieldError { objectName: "codeError"; text: panel.model.codeError; maximumLineCount: 2; elide: Text.ElideRight }
        PrimaryButton {
            objectName: "verifyButton"
            width: parent.width
            enabled: !panel.model.codeBusy
            text: panel.model.codeBusy ? "" : panel.t("Vérifier")
            onClicked: panel.model.verifyCode(code.text)
            Busy { visible: panel.model.codeBusy; running: visible }
        }
        Button {
            objectName: "resendButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            enabled: panel.model.waitingSeconds === 0 && !panel.model.codeBusy
            text: panel.model.waitingSeconds === 0 ? panel.t("Renvoyer le code")
                                                   : panel.t("Renvoyer le code ({s} s)", { s: panel.model.waitingSeconds })
            onClicked: panel.model.resendCode()
        }
        Text { textFormat: Text.PlainText; objectName: "codeInfo"; width: parent.width; horizontalAlignment: Text.AlignHCenter
               visible: text !== ""; color: Theme.muted; font.pixelSize: 13; text: panel.model.codeInfo }
        Button {
            objectName: "editRegistrationButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            enabled: !panel.model.codeBusy
            text: "‹  " + panel.t("Modifier mes informations")
            onClicked: panel.model.editRegistration()
        }
    }

    // The password step.
    Column {
        visible: panel.view === "registerPassword"
        width: panel.width
        spacing: 10
        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "password"; size: 40; color: Theme.accent }
        Heading {
            title: panel.t("Créez votre mot de passe")
            subtitle: panel.t("Adresse vérifiée : {email}. Choisissez un mot de passe d'au moins 8 caractères.",
                              { email: panel.model.email })
        }
        Row {
            width: parent.width
            TextField {
                id: newPassword
                objectName: "newPasswordField"
                width: parent.width - eye2.width
                selectByMouse: true
                focus: parent.visible
                echoMode: eye2.shown ? TextInput.Normal : TextInput.Password
                placeholderText: panel.t("Mot de passe")
            }
            EyeButton { id: eye2 }
        }
        FieldError { text: panel.model.passwordError; maximumLineCount: 3 }
        Row {
            id: meter
            width: parent.width
            spacing: 6
            readonly property int level: panel.model.strength(newPassword.text)
            readonly property var colours: ["#E5484D", "#E5484D", "#E5A23B", "#3FA46A", "#2E8B57"]
            readonly property var labels: ["", "Faible", "Moyen", "Bon", "Excellent"]
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    width: (meter.width - 90) / 4 - 6
                    height: 5
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: index + 1 <= meter.level ? meter.colours[meter.level] : Theme.border
                }
            }
            Text { textFormat: Text.PlainText; objectName: "strengthLabel"; width: 80; color: Theme.muted; font.pixelSize: 12
                   text: meter.labels[meter.level] === "" ? "" : panel.t(meter.labels[meter.level]) }
        }
        TextField {
            id: confirmation
            objectName: "confirmationField"
            width: parent.width
            selectByMouse: true
            echoMode: eye2.shown ? TextInput.Normal : TextInput.Password
            placeholderText: panel.t("Confirmer le mot de passe")
            onAccepted: if (!panel.model.passwordBusy) create.clicked()
        }
        FieldError { text: panel.model.confirmationError; maximumLineCount: 3 }
        Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.WordWrap; color: Theme.muted; font.pixelSize: 12
               text: panel.t("Mélangez lettres, chiffres et symboles ; évitez votre nom et les mots de passe courants.") }
        FieldError { objectName: "passwordGeneral"; horizontalAlignment: Text.AlignHCenter; text: panel.model.passwordGeneral }
        PrimaryButton {
            id: create
            objectName: "createAccountButton"
            width: parent.width
            enabled: !panel.model.passwordBusy
            text: panel.model.passwordBusy ? "" : panel.t("Créer mon compte")
            onClicked: panel.model.completeRegistration(newPassword.text, confirmation.text)
            Busy { visible: panel.model.passwordBusy; running: visible }
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            enabled: !panel.model.passwordBusy
            text: "‹  " + panel.t("Modifier mes informations")
            onClicked: panel.model.editRegistration()
        }
    }

    // Completing the profile of the signed-in account.
    Column {
        visible: panel.view === "profile"
        width: panel.width
        spacing: 12
        Heading {
            title: panel.t("Complétez votre profil")
            subtitle: panel.t("Ces informations sont obligatoires pour utiliser La Sorel ({email}).",
                              { email: panel.model.account.email || "" })
        }
        Loader {
            active: panel.view === "profile"
            width: parent.width
            sourceComponent: ProfileForm {
                form: panel.model.profileForm
                panelModel: panel.model
                t: panel.t
                submitLabel: panel.t("Enregistrer")
            }
        }
        Button {
            objectName: "otherAccountButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.other !== null
            flat: true
            text: panel.t("Utiliser un autre compte")
            onClicked: panel.other()
        }
    }

    // Signed in with a complete profile.
    Column {
        objectName: "signedInCard"
        visible: panel.view === "signedIn"
        width: panel.width
        spacing: 12
        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "tick_circle"; size: 40; color: Theme.accent }
        Heading { title: panel.t("Vous êtes connecté"); subtitle: panel.model.account.email || "" }
        Rectangle {
            width: parent.width
            height: 64
            radius: 12
            color: Theme.surface
            border.color: Theme.border
            Row {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                spacing: 12
                Rectangle {
                    width: 38; height: 38; radius: 19
                    color: Theme.accentSoft
                    Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: panel.model.account.initial || ""
                           color: Theme.accent; font.pixelSize: 17; font.weight: Font.Bold }
                }
                Text { objectName: "accountName"; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText
                       text: panel.model.account.name || ""; color: Theme.text; font.pixelSize: 15 }
            }
        }
        PrimaryButton {
            objectName: "accountContinueButton"
            width: parent.width
            visible: panel.done !== null
            text: panel.t("Continuer")
            onClicked: panel.done()
        }
    }
}
