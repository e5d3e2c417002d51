// A video element playing on a live output: one player for the element's file, looping or played once, silent
// while the element is muted or the output allows no video sound, and gone for good at its end when the element
// asks so. Mute, loop and sound changes reach the running player without reopening the file.
import QtQuick
import LaSorel

VideoSurface {
    property var view: ({})
    property real unit: 1
    // Whether this output lets videos play sound.
    property bool sound: true
    readonly property bool flat: true

    objectName: "videoElement"
    source: view.imagePath || ""
    loop: !!view.videoLoop
    muted: !!view.videoMuted || !sound
    hideAtEnd: !!view.videoHideAtEnd
    fillMode: view.cover ? VideoSurface.Cover : VideoSurface.Contain
    lowFilterQuality: true
    backgroundColor: "transparent"
}
