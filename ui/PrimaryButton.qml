import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// The main action of a card or dialog ("Continuer", "Créer", "OK"): the one filled accent button there; the other
// actions are flat or outlined buttons. `danger`: an action that cannot be undone, filled in the error colour.
T.Button {
    id: control
    property bool danger: false
    readonly property color fill: danger ? Theme.danger : Theme.accent
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    topPadding: 7
    bottomPadding: 7
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.DemiBold

    background: Rectangle {
        objectName: "primaryButtonGround"
        implicitWidth: 88
        implicitHeight: 34
        radius: 8
        color: control.down ? Qt.darker(control.fill, 1.12) : control.hovered ? Qt.lighter(control.fill, 1.06) : control.fill
        opacity: control.enabled ? 1 : 0.45
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.text
    }
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        // The panel colour on the accent: dark on the dark theme's light blue, white on the light theme's blue.
        color: control.danger ? Theme.onDanger : Theme.panel
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
