import QtQuick
import LaSorel

// The received NDI picture, centred on black at its own aspect ratio, as large as fits; black until the runner
// serves it. The black is left out under a picture that covers every pixel of the view (bars under a pixel in all
// leave every pixel centre on the picture): the picture is opaque, and drawing a full-screen area that it hides
// costs a software renderer a good part of each frame.
Item {
    id: view
    objectName: "ndiRemoteView"
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !feed.showing || view.width - feed.width >= 1 || view.height - feed.height >= 1
    }
    NdiRemoteFeed {
        id: feed
        objectName: "ndiRemoteFeed"
        anchors.centerIn: parent
        width: Math.min(view.width, view.height * feed.aspect)
        height: width / feed.aspect
    }
}
