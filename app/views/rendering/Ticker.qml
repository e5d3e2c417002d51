// The built-in ticker of the announcements layer: a band along the bottom edge whose message, on one line,
// enters from the right, crosses the screen and comes back once it has left on the left.
import QtQuick
import LaSorel

Item {
    id: ticker

    // The planner's ticker: "message", "speed" (design units a second), "backColor", "style".
    property var plan: ({})
    property real unit: 1
    readonly property var look: plan.style || ({})

    objectName: "ticker"

    Rectangle {
        id: band
        objectName: "tickerBand"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: track.bandHeight * ticker.unit
        color: ticker.plan.backColor || "transparent"
        clip: true

        TickerTrack {
            id: track
            objectName: "tickerTrack"
            anchors.fill: parent
            speed: (ticker.plan.speed || 0) * ticker.unit
            textWidth: message.implicitWidth

            ScreenTextLine {
                id: message
                objectName: "tickerText"
                look: ticker.look
                x: track.textLeft
                anchors.verticalCenter: parent.verticalCenter
                text: ticker.plan.message || ""
                wrapMode: Text.NoWrap
                font.pixelSize: Math.max(1, track.fontSize * ticker.unit)
                layer.enabled: !!ticker.look.shadow
                layer.effect: ScreenTextShadow { look: ticker.look; unit: ticker.unit }
            }
        }
    }
}
