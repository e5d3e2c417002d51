import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The playback speed of the media players: a button showing "×1", muted at normal speed and in the accent
// colour otherwise, opening the six speeds.
AbstractButton {
    id: button
    objectName: "rateMenu"
    property real rate: 1
    property string tooltip
    readonly property var rates: [0.5, 0.75, 1, 1.25, 1.5, 2]
    signal rateAsked(real rate)

    function label(value) { return "×" + String(value).replace(".", ",") }
    implicitWidth: Math.max(44, rateText.implicitWidth + 16)
    implicitHeight: 36
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    onClicked: menu.open()

    background: Rectangle {
        radius: 12
        color: button.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.22) : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
    contentItem: Text {
        id: rateText
        objectName: "rateText"
        textFormat: Text.PlainText
        text: button.label(button.rate)
        color: button.rate === 1 ? Theme.muted : Theme.accent
        font.bold: button.rate !== 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    PlainToolTip { visible: button.hovered && button.tooltip !== ""; text: button.tooltip; delay: 400 }

    SorelMenu {
        id: menu
        objectName: "rateChoices"
        y: button.height
        Repeater {
            model: button.rates
            SorelMenuItem {
                required property var modelData
                objectName: "rate_" + modelData
                text: button.label(modelData)
                checkable: true
                checked: modelData === button.rate
                onTriggered: button.rateAsked(modelData)
            }
        }
    }
}
