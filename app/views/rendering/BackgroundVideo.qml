// The video background: the file played in a loop, silently, scaled to cover the layer and centred, black
// where the video leaves room. Its player lives as long as this view; a new path reopens the same player.
import QtQuick
import LaSorel

Rectangle {
    id: root

    property string source: ""
    // Shown instead when the file cannot be played.
    property color fallback: "black"
    readonly property alias surface: video

    color: video.failed ? root.fallback : "black"

    VideoSurface {
        id: video
        anchors.fill: parent
        visible: !video.failed
        source: root.source
        loop: true
        muted: true
        fillMode: VideoSurface.Cover
        lowFilterQuality: true
        backgroundColor: "black"
    }
}
