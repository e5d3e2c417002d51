// A picture element: the file (or application asset) fitted inside its box or covering it. Live outputs decode
// the whole picture; still renders decode it at the reduced size of ElementMedia.stillDecodeSize. A picture that
// cannot be read leaves the box empty.
import QtQuick
import LaSorel

Image {
    id: picture

    property var view: ({})
    property real unit: 1
    property bool still: false
    readonly property bool flat: true

    readonly property url file: ElementMedia.imageUrl(view.imagePath || "")

    objectName: "imageElement"
    asynchronous: !still
    cache: true
    smooth: true
    mipmap: still
    fillMode: view.cover ? Image.PreserveAspectCrop : Image.PreserveAspectFit
    clip: !!view.cover
    sourceSize: still ? ElementMedia.stillDecodeSize(file, Math.max(view.w || 0, view.h || 0), unit,
                                                     Screen.devicePixelRatio || 1)
                      : undefined
    source: file
}
