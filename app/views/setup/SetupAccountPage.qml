import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The account step: the account panel, 460 px wide and centred, scrolling when taller than the page. Its
// signed-in card's "Continuer" moves the set-up on to the usage step.
Item {
    id: page
    property var wizard

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Item {
            width: parent.width
            implicitHeight: Math.max(page.height, panel.implicitHeight + 48)
            AccountPanel {
                id: panel
                anchors.centerIn: parent
                width: Math.min(460, parent.width - 48)
                model: page.wizard.model.account
                t: page.wizard.t
                offlineNote: "Vous pourrez vous connecter plus tard ; la configuration continue."
                done: function() { page.wizard.model.next() }
            }
        }
    }
}
