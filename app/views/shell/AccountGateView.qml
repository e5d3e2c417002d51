import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The account gate "/compte": while the program requires an account, every page but the set-up leads here. A card
// with the logo and the account panel under the window strip; the router leaves by itself once the account is
// complete or the server is out of reach.
Item {
    id: gate
    objectName: "accountGate"
    property var app
    readonly property var panelModel: app.settingsView().account
    function t(text, values) { return gate.app.tr(text, gate.app.textRevision, values || {}) }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            width: parent.width * 1.2
            height: width
            anchors.centerIn: parent
            radius: width / 2
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) }
                GradientStop { position: 0.6; color: "transparent" }
            }
        }
    }

    WindowStrip {
        id: strip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        app: gate.app
    }

    ScrollView {
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }
        contentWidth: availableWidth
        Item {
            width: parent.width
            implicitHeight: Math.max(gate.height - strip.height, card.height + 48)
            Rectangle {
                id: card
                anchors.centerIn: parent
                width: Math.min(560, parent.width - 48)
                height: content.implicitHeight + 48
                radius: 16
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: content
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
                    spacing: 18
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        SorelLogoImage { size: 30; dark: Theme.dark; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "La Sorel"
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                    }
                    AccountPanel {
                        width: parent.width
                        model: gate.panelModel
                        t: gate.t
                        // The completion form's way out: signing out, keeping the data.
                        other: function() { gate.panelModel.signOut() }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: gate.t("Vos informations restent privées : elles ne sont jamais partagées.")
                        textFormat: Text.PlainText
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
