import QtQuick
import LaSorel.Ui

// The account step. The sign-in forms come with the account panel; until then the page says what the program
// knows of the account: the server out of reach (the set-up goes on), or nobody signed in.
Item {
    id: page
    property var wizard

    Column {
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 48)
        spacing: 10
        SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "teacher"; size: 48; color: Theme.accent }
        Text {
            objectName: "accountStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.text
            font.pixelSize: 15
            text: !page.wizard.model.accountKnown ? page.wizard.t("Chargement…")
                : page.wizard.model.offline ? page.wizard.t("Serveur injoignable")
                : page.wizard.t("Cette page arrive dans une prochaine version de {app}.", { app: "La Sorel" })
        }
    }
}
