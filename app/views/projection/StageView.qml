import QtQuick
import LaSorel

// The stage output: time, countdown, the operator's message, the text on screen and the text prepared next,
// on black. Zones come from the stage layout; the message and the two texts are template text zones (their
// descriptions come with the payload), the clock and the labels plain texts, all in the projection font.
Rectangle {
    id: stage
    property var countdownTarget: undefined
    property string stageMessage: ""
    property string currentTitle: ""
    property string nextTitle: ""
    // The text zones' descriptions: the message, the text on screen and the one prepared next.
    property var message: null
    property var current: ({})
    property var next: ({})
    property string fontFamily: ""

    readonly property var zones: clock.layout(width, stageMessage)
    readonly property real s: zones.scale

    color: "black"

    StageClock {
        id: clock
        countdownTarget: stage.countdownTarget instanceof Date ? stage.countdownTarget : new Date(NaN)
    }

    component Line: Text {
        property rect zone
        x: zone.x; y: zone.y; width: zone.width; height: zone.height
        font.family: stage.fontFamily
        textFormat: Text.PlainText
        fontSizeMode: Text.Fit
        minimumPixelSize: 8
        elide: Text.ElideRight
    }

    component TextZone: TemplateElementView {
        property rect zone
        x: zone.x; y: zone.y; width: zone.width; height: zone.height
        unit: stage.s
        visible: view.view !== undefined
    }

    Line { zone: stage.zones.clock; text: clock.clockText; color: "white"; font.pixelSize: 96 * stage.s; font.bold: true }
    Line {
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
        TextZone {
            objectName: "stageMessageZone"
            zone: Qt.rect(0, 0, parent.width, parent.height)
            view: stage.message || ({})
        }
    }
    Line {
        zone: stage.zones.currentLabel
        text: clock.currentLabel(stage.currentTitle)
        color: "#8AFFFFFF"
        font.pixelSize: 30 * stage.s
        font.bold: true
        font.letterSpacing: 2 * stage.s
    }
    TextZone { objectName: "stageCurrentZone"; zone: stage.zones.current; view: stage.current }
    Line {
        zone: stage.zones.nextLabel
        text: clock.nextLabel(stage.nextTitle)
        color: "#E2B657"
        font.pixelSize: 30 * stage.s
        font.bold: true
        font.letterSpacing: 2 * stage.s
    }
    TextZone { objectName: "stageNextZone"; zone: stage.zones.next; view: stage.next }
}
