import QtQuick
import LaSorel

// The stage output: time, countdown, the operator's message, the text on screen and the text prepared next,
// on black. Zones come from the stage layout; text zones shrink to fit.
Rectangle {
    id: stage
    property var countdownTarget: undefined
    property string stageMessage: ""
    property string currentTitle: ""
    property string currentText: ""
    property string nextTitle: ""
    property string nextText: ""
    property string fontFamily: "Segoe UI"

    readonly property var zones: clock.layout(width, stageMessage)
    readonly property real s: zones.scale

    color: "black"

    StageClock {
        id: clock
        countdownTarget: stage.countdownTarget instanceof Date ? stage.countdownTarget : new Date(NaN)
    }

    component Zone: Text {
        property rect zone
        x: zone.x; y: zone.y; width: zone.width; height: zone.height
        font.family: stage.fontFamily
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        fontSizeMode: Text.Fit
        minimumPixelSize: 8
        lineHeight: 1.25
        elide: Text.ElideRight
    }

    Zone { zone: stage.zones.clock; text: clock.clockText; color: "white"; font.pixelSize: 96 * stage.s; font.bold: true }
    Zone {
        zone: stage.zones.countdown
        visible: clock.hasCountdown
        horizontalAlignment: Text.AlignRight
        text: clock.countdownText
        color: clock.countdownColor
        font.pixelSize: 96 * stage.s
        font.bold: true
    }
    Rectangle {
        visible: stage.zones.hasMessage
        x: stage.zones.message.x; y: stage.zones.message.y
        width: stage.zones.message.width; height: stage.zones.message.height
        radius: 16 * stage.s
        color: "#E2B657"
        Zone {
            zone: Qt.rect(14 * stage.s, 14 * stage.s, parent.width - 28 * stage.s, parent.height - 28 * stage.s)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: stage.stageMessage.trim()
            color: "black"
            font.pixelSize: 60 * stage.s
            font.bold: true
        }
    }
    Zone {
        zone: stage.zones.currentLabel
        text: clock.currentLabel(stage.currentTitle)
        color: "#8AFFFFFF"
        font.pixelSize: 30 * stage.s
        font.bold: true
        font.letterSpacing: 2 * stage.s
    }
    Zone { zone: stage.zones.current; text: stage.currentText; color: "white"; font.pixelSize: 80 * stage.s }
    Zone {
        zone: stage.zones.nextLabel
        text: clock.nextLabel(stage.nextTitle)
        color: "#E2B657"
        font.pixelSize: 30 * stage.s
        font.bold: true
        font.letterSpacing: 2 * stage.s
    }
    Zone { zone: stage.zones.next; text: stage.nextText; color: "#BFD0FF"; font.pixelSize: 48 * stage.s }
}
