// The built-in countdown of the announcements layer: the caption above the time left, then the end text once
// the target is reached; the lines are centred vertically and lined up across as the projection's text is.
import QtQuick
import LaSorel

Item {
    id: countdown

    // The planner's countdown: "target", "caption", "endText", "side" (-1 start, 0 centre, 1 end), "style".
    property var plan: ({})
    property real unit: 1
    readonly property var look: plan.style || ({})
    readonly property real timeSize: clock.timeSize(width, height)
    readonly property int side: plan.side || 0
    readonly property int textAlign: side < 0 ? Text.AlignLeft : side > 0 ? Text.AlignRight : Text.AlignHCenter

    objectName: "countdown"

    CountdownClock {
        id: clock
        objectName: "countdownClock"
        target: countdown.plan.target
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        layer.enabled: !!countdown.look.shadow
        layer.effect: ScreenTextShadow { look: countdown.look; unit: countdown.unit }

        ScreenTextLine {
            objectName: "countdownCaption"
            look: countdown.look
            width: countdown.width
            horizontalAlignment: countdown.textAlign
            visible: !clock.ended && !!countdown.plan.caption
            text: countdown.plan.caption || ""
            font.pixelSize: Math.max(1, countdown.timeSize * clock.captionShare)
        }

        // The time, each digit in a cell of the widest digit's width, shrunk as a whole when it is too wide.
        Item {
            id: time
            objectName: "countdownTime"
            readonly property string text: clock.timeText
            readonly property real fit: Math.min(1, width / Math.max(1, digits.implicitWidth))
            visible: !clock.ended
            width: countdown.width
            height: digits.implicitHeight * fit

            Row {
                id: digits
                readonly property real cell: clock.digitWidth(sample.font)
                x: countdown.side < 0 ? 0 : countdown.side > 0 ? time.width - implicitWidth * time.fit
                                                               : (time.width - implicitWidth * time.fit) / 2
                scale: time.fit
                transformOrigin: Item.TopLeft

                ScreenTextLine {
                    id: sample
                    look: countdown.look
                    visible: false
                    width: implicitWidth
                    text: "0"
                    font.pixelSize: Math.max(1, countdown.timeSize)
                }
                Repeater {
                    model: time.text.split("")
                    ScreenTextLine {
                        required property string modelData
                        look: countdown.look
                        text: modelData
                        width: modelData >= "0" && modelData <= "9" ? digits.cell : implicitWidth
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.NoWrap
                        font.pixelSize: Math.max(1, countdown.timeSize)
                    }
                }
            }
        }

        ScreenTextLine {
            objectName: "countdownEnd"
            look: countdown.look
            width: countdown.width
            horizontalAlignment: countdown.textAlign
            visible: clock.ended
            text: countdown.plan.endText || ""
            font.pixelSize: Math.max(1, countdown.timeSize * clock.endShare)
        }
    }
}
