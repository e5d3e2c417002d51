// One slide template over the whole box, on the 1920-unit canvas scaled by width / 1920 and anchored at the top
// left. Every element keeps its view for its position while the template's clock poses it; a new text or a new
// frame only re-poses or refills it.
import QtQuick
import LaSorel

TemplateLayerItem {
    id: templateLayer

    readonly property real unit: width / 1920
    // A still render: pictures decode at a reduced size and videos show their still picture.
    property bool still: false
    // Video elements play (live outputs), with sound when the output allows it.
    property bool playVideo: false
    property bool videoSound: true

    clip: true

    Repeater {
        model: templateLayer.elements

        delegate: PosedElement {
            required shown
            required property ElementPose pose
            unit: templateLayer.unit
            still: templateLayer.still
            playVideo: templateLayer.playVideo
            videoSound: templateLayer.videoSound
            posed: pose
        }
    }
}
