// What stands for a video element where it does not play (still renders, outputs that show no video): the
// media library's thumbnail of the video, or, without one, a violet gradient with the movie icon.
import QtQuick
import LaSorel
import LaSorel.Ui

Item {
    id: still

    property var view: ({})
    property real unit: 1
    readonly property bool flat: false
    readonly property url thumbnail: ElementMedia.videoStillUrl(view.imagePath || "")
    readonly property bool showsPicture: picture.status === Image.Ready
                                         || (picture.status === Image.Loading && picture.hadPicture)

    objectName: "videoStill"

    Rectangle {
        objectName: "videoPlaceholder"
        anchors.fill: parent
        visible: !still.showsPicture
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#1b1f3b" }
            GradientStop { position: 1; color: "#3a1c5c" }
        }

        SorelIcon {
            objectName: "videoPlaceholderIcon"
            anchors.centerIn: parent
            name: "video"
            size: 96 * still.unit + 8
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }

    Image {
        id: picture
        // Keeps the previous thumbnail on screen while the next one loads.
        property bool hadPicture: false
        anchors.fill: parent
        visible: still.showsPicture
        asynchronous: true
        fillMode: still.view.cover ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        clip: !!still.view.cover
        source: still.thumbnail
        onStatusChanged: if (status === Image.Ready) hadPicture = true; else if (status === Image.Error) hadPicture = false
    }
}
