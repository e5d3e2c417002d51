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
    // The background picture is still being decoded.
    readonly property bool loading: picture.visible && picture.loading

    QtObject {
        id: internal
        readonly property var look: Backgrounds.describe(root.settings)
        // A hidden background (switched off, or not shown by the output) holds no player and decodes nothing.
        readonly property bool playing: look.kind === "video" && root.playVideo && look.video !== "" && root.visible
    }

    Rectangle {
        anchors.fill: parent
        color: internal.look.color
        visible: internal.look.kind === "color"
    }

    BackgroundGradient {
        anchors.fill: parent
        visible: internal.look.gradient.length > 0
        colors: internal.look.gradient
    }

    BackgroundPicture {
        id: picture
        anchors.fill: parent
        visible: internal.look.kind !== "color" && internal.look.gradient.length === 0 && !internal.playing
        source: visible ? internal.look.picture : ""
        fallback: internal.look.color
        fullSize: root.playVideo
    }

    Loader {
        objectName: "backgroundVideo"
        anchors.fill: parent
        active: internal.playing
        sourceComponent: BackgroundVideo {
            source: internal.look.video
            fallback: internal.look.color
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: internal.look.veil
        visible: internal.look.veil > 0
    }
}
