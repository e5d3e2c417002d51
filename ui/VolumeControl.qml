import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The mute button and the volume slider of the media players. The tooltips are given translated by the page.
RowLayout {
    id: control
    objectName: "volumeControl"
    property real volume: 100 // 0 to 100
    property bool muted: false
    property real sliderWidth: 90
    property string muteText
    property string unmuteText
    signal volumeAsked(real volume)
    signal muteAsked()
    spacing: 2

    ToolIconButton {
        objectName: "muteButton"
        glyph: control.muted || control.volume <= 0 ? Glyphs.speakerSlash : Glyphs.speakerHigh
        tooltip: control.muted || control.volume <= 0 ? control.unmuteText : control.muteText
        onClicked: control.muteAsked()
        PlainToolTip { visible: parent.hovered && parent.tooltip !== ""; text: parent.tooltip; delay: 400 }
    }
    SorelSlider {
        objectName: "volumeSlider"
        Layout.preferredWidth: control.sliderWidth
        from: 0
        to: 100
        value: control.muted ? 0 : control.volume
        onMoved: control.volumeAsked(Math.round(value))
    }
}
