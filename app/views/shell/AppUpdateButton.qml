import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The window strip's pill while a new version is available, downloading or ready; a tap opens the about section,
// where the update card is. Nothing (no size) otherwise.
Item {
    id: button
    objectName: "appUpdateButton"
    property var app
    readonly property var model: app ? app.appUpdate : null
    readonly property bool shown: !!model && model.buttonShown === true
    visible: shown
    width: shown ? pill.width : 0
    height: 36

    Rectangle {
        id: pill
        anchors.verticalCenter: parent.verticalCenter
        width: row.implicitWidth + 20
        height: 24
        radius: 12
        color: Theme.accentSoft
        border.color: Theme.accent
        border.width: 1
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            SorelIcon { name: "info_circle"; size: 14; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "appUpdateButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: button.shown ? button.model.buttonLabel : ""
                color: Theme.accent
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.model.buttonTapped() }
    PlainToolTip { visible: button.shown && hover.hovered; text: button.shown ? button.model.buttonTooltip : "" }
}
