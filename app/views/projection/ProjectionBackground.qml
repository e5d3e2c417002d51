// The background layer of the projection screen: a plain colour, or an image file, a diagonal colour gradient or
// a looping silent video under a black veil of dimPct percent. Without playVideo (previews) videos show their
// thumbnail and pictures are decoded within 1,920 x 1,920.
import QtQuick
import LaSorel

Item {
    id: root

    // The projection settings object as the output payload carries it.
    property var settings: ({})
    // Really play videos and decode pictures at full size; true on outputs only.
    property bool playVideo: false

    readonly property var look: Backgrounds.describe(root.settings)
    readonly property bool playing: look.kind === "video" && root.playVideo && look.video !== ""

    Rectangle {
        anchors.fill: parent
        color: root.look.color
        visible: root.look.kind === "color"
    }

    BackgroundGradient {
        anchors.fill: parent
        visible: root.look.gradient.length > 0
        colors: root.look.gradient
    }

    BackgroundPicture {
        anchors.fill: parent
        visible: root.look.kind !== "color" && root.look.gradient.length === 0 && !root.playing
        source: visible ? root.look.picture : ""
        fallback: root.look.color
        fullSize: root.playVideo
    }

    Loader {
        objectName: "backgroundVideo"
        anchors.fill: parent
        active: root.playing
        sourceComponent: BackgroundVideo {
            source: root.look.video
            fallback: root.look.color
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.look.veil
        visible: root.look.veil > 0
    }
}
