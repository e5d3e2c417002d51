// A picture file filling its box, scaled to cover it (cropped, centred). It keeps showing the previous picture
// while a new one loads, and shows a plain `fallback` surface when the file cannot be read or decoded.
import QtQuick
import LaSorel

Item {
    id: root

    // A file URL, or empty for none.
    property string source: ""
    property color fallback: "black"
    // Decode at the file's own size; otherwise within 1,920 x 1,920, never enlarged.
    property bool fullSize: false
    // The picture on screen, or none (the fallback shows).
    readonly property bool showing: front !== null

    property Image front: null
    // The asked picture is still being decoded: what is drawn now is not the background yet.
    readonly property bool loading: source !== "" && [first, second].some(
        (image) => image.source.toString() === source && image.status === Image.Loading)

    function reload() {
        if (root.source === "") {
            root.front = null
            return
        }
        const back = root.front === first ? second : first
        back.sourceSize = Backgrounds.pictureDecodeSize(root.source, root.fullSize)
        back.source = root.source
        root.settle(back)
    }

    function settle(image) {
        if (image.source.toString() !== root.source)
            return
        if (image.status === Image.Ready)
            root.front = image
        else if (image.status === Image.Error || image.status === Image.Null)
            root.front = null
    }

    onSourceChanged: reload()
    onFullSizeChanged: reload()
    Component.onCompleted: reload()

    Rectangle {
        anchors.fill: parent
        color: root.fallback
        visible: root.front === null
    }

    Image {
        id: first
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        visible: root.front === first
        onStatusChanged: root.settle(first)
    }

    Image {
        id: second
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        visible: root.front === second
        onStatusChanged: root.settle(second)
    }
}
