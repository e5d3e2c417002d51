import QtQuick
import LaSorel

// The received NDI picture, centred on black at its own aspect ratio, as large as fits; black until the runner
// serves it.
Rectangle {
    id: view
    objectName: "ndiRemoteView"
    color: "black"
    NdiRemoteFeed {
        id: feed
        objectName: "ndiRemoteFeed"
        anchors.centerIn: parent
        width: Math.min(view.width, view.height * feed.aspect)
        height: width / feed.aspect
    }
}
