import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The account panel: the sign-in form, the registration's three steps, the profile form, and the signed-in card
// whose "Continuer" runs `done` (absent without it). The forms only forward what is typed to the panel's model.
Column {
    id: panel
    objectName: "accountPanel"
    property var model
    property var t
    property var done: null
    // Under "Serveur injoignable": the set-up says it goes on without an account.
    property string offlineNote: "Vous pourrez vous connecter plus tard, une fois le serveur joignable."
    readonly property string view: model.view
    spacing: 12
    enabled: !model.busy

    component Title: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.text
        font.pixelSize: 20
        font.weight: Font.DemiBold
    }
    component Note: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.muted
        font.pixelSize: 13
        lineHeight: 1.3
    }
    component Field: TextField {
        width: parent ? parent.width : 0
        selectByMouse: true
    }
    component Action: Button {
        anchors.horizontalCenter: parent.horizontalCenter
        highlighted: true
    }
    component Link: Button {
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
    }

    // Loading and out of reach.
    Note { visible: panel.view === "loading"; text: panel.t("Chargement…") }
    Column {
        visible: panel.view === "offline"
        width: panel.width
        spacing: 8
        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi"; size: 44; color: Theme.muted }
        Title { objectName: "offlineTitle"; text: panel.t("Serveur injoignable") }
        Note { objectName: "offlineNote"; text: panel.t(panel.offlineNote) }
    }

    // Signing in.
    Column {
        visible: panel.view === "signIn"
        width: panel.width
        spacing: 10
        Title { text: panel.t("Connexion à votre compte") }
        Field { id: login; objectName: "loginField"; placeholderText: panel.t("Adresse e-mail ou nom d'utilisateur") }
        Field { id: password; objectName: "passwordField"; placeholderText: panel.t("Mot de passe")
                echoMode: TextInput.Password; onAccepted: signIn.clicked() }
        Action { id: signIn; objectName: "signInButton"; text: panel.t("Se connecter")
                 onClicked: panel.model.signIn(login.text, password.text) }
        Link { objectName: "registerLink"; text: panel.t("Créer un compte"); onClicked: panel.model.chooseRegistration(true) }
    }

    // Registering: address and profile, code, password.
    Column {
        visible: panel.view === "registerAddress"
        width: panel.width
        spacing: 10
        Title { text: panel.t("Créer un compte") }
        Field { id: email; objectName: "emailField"; placeholderText: panel.t("Adresse e-mail") }
        AccountProfileFields { id: newProfile; width: parent.width; t: panel.t }
        Action { objectName: "sendCodeButton"; text: panel.t("Recevoir le code")
                 onClicked: panel.model.startRegistration(email.text, newProfile.values) }
        Link { objectName: "signInLink"; text: panel.t("J'ai déjà un compte"); onClicked: panel.model.chooseRegistration(false) }
    }
    Column {
        visible: panel.view === "registerCode"
        width: panel.width
        spacing: 10
        Title { text: panel.t("Vérifiez votre adresse") }
        Note { text: panel.t("Un code a été envoyé à {email}.", { email: panel.model.email }) }
        Field { id: code; objectName: "codeField"; placeholderText: panel.t("Code reçu"); onAccepted: verify.clicked() }
        Action { id: verify; objectName: "verifyButton"; text: panel.t("Vérifier"); onClicked: panel.model.verifyCode(code.text) }
        Link { text: panel.t("Recommencer"); onClicked: panel.model.chooseRegistration(true) }
    }
    Column {
        visible: panel.view === "registerPassword"
        width: panel.width
        spacing: 10
        Title { text: panel.t("Choisissez un mot de passe") }
        Field { id: newPassword; objectName: "newPasswordField"; placeholderText: panel.t("Mot de passe"); echoMode: TextInput.Password }
        Field { id: confirmation; objectName: "confirmationField"; placeholderText: panel.t("Confirmez le mot de passe")
                echoMode: TextInput.Password }
        Action { objectName: "createAccountButton"; text: panel.t("Créer le compte")
                 onClicked: panel.model.completeRegistration(newPassword.text, confirmation.text) }
    }

    // Completing the profile of the signed-in account.
    Column {
        visible: panel.view === "profile"
        width: panel.width
        spacing: 10
        Title { text: panel.t("Complétez votre profil") }
        Note { text: panel.model.account.email || "" }
        AccountProfileFields {
            id: profile
            width: parent.width
            t: panel.t
            // The form starts from what the server keeps.
            initial: panel.model.account
        }
        Action { objectName: "saveProfileButton"; text: panel.t("Enregistrer"); onClicked: panel.model.saveProfile(profile.values) }
    }

    // Signed in with a complete profile.
    Rectangle {
        objectName: "signedInCard"
        visible: panel.view === "signedIn"
        width: panel.width
        height: signedIn.implicitHeight + 36
        radius: 16
        color: Theme.surface
        border.color: Theme.border
        Column {
            id: signedIn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 18 }
            spacing: 8
            SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "tick_circle"; size: 40; color: Theme.accent }
            Title { width: signedIn.width; text: panel.t("Vous êtes connecté") }
            Note { width: signedIn.width; objectName: "accountName"; color: Theme.text; text: panel.model.account.name || "" }
            Note { width: signedIn.width; text: panel.model.account.email || "" }
            Button {
                objectName: "accountContinueButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: panel.done !== null
                highlighted: true
                text: panel.t("Continuer") + "  ›"
                onClicked: panel.done()
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "accountMessage"
        visible: text !== ""
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.error
        font.pixelSize: 13
        text: panel.model.message
    }
    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; visible: panel.model.busy; running: visible }
}
