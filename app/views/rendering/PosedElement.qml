// One element of a template layer at its place, dressed in its pose of the moment, from the inside out: the
// wipe, iris and wave clips, then skew, scales, rotation and offset, the blur, and the fade.
import QtQuick
import Qt5Compat.GraphicalEffects
import LaSorel

Item {
    id: slot

    // The element's view description and its pose (see TemplateLayerItem).
    property var shown: ({})
    property ElementPose posed
    property real unit: 1
    property bool still: false
    property bool playVideo: false
    property bool videoSound: true

    readonly property bool masked: posed.irisRadius >= 0 || posed.waveOn
    readonly property real poseOpacity: posed.opacity

    x: (shown.x || 0) * unit
    y: (shown.y || 0) * unit
    width: (shown.w || 1) * unit
    height: (shown.h || 1) * unit

    // The fade: the whole element as one picture while it is partly transparent, times the glass fade above. A
    // glass element is never drawn into an opacity layer: its fade is passed down to its panes instead.
    GlassFadeIn {
        id: fader
        readonly property bool glassy: !!(slot.shown.glassy || slot.shown.lineGlass)
        anchors.fill: parent
        value: glassy ? slot.poseOpacity : 1
        opacity: glassy ? 1 : slot.poseOpacity * inherited
        visible: glassy ? fade > 0 : opacity > 0
        layer.enabled: !glassy && opacity < 1 && !elementView.flat
        transform: Matrix4x4 { matrix: slot.posed.matrix }

        Item {
            id: blurred
            anchors.fill: parent
            layer.enabled: slot.posed.blur > 0
            layer.effect: GaussianBlur {
                deviation: slot.posed.blur
                radius: Math.min(Math.ceil(slot.posed.blur * 2.5), 64)
                samples: 2 * radius + 1
                transparentBorder: true
            }

            Item {
                id: maskedPart
                anchors.fill: parent
                layer.enabled: slot.masked
                layer.effect: ShaderEffect {
                    property size boxSize: Qt.size(maskedPart.width, maskedPart.height)
                    property real irisRadius: slot.posed.irisRadius
                    property real waveOn: slot.posed.waveOn ? 1 : 0
                    property vector4d wave: slot.posed.wave
                    fragmentShader: "qrc:/qt/qml/LaSorel/views/rendering/shaders/reveal_mask.frag.qsb"
                }

                Item {
                    objectName: "wipe"
                    width: slot.posed.wiped ? slot.posed.wipeWidth : slot.width
                    height: slot.posed.wiped ? slot.posed.wipeHeight : slot.height
                    clip: slot.posed.wiped

                    TemplateElementView {
                        id: elementView
                        width: slot.width
                        height: slot.height
                        view: slot.shown
                        unit: slot.unit
                        typed: slot.posed.typed
                        typeMode: slot.posed.typeMode
                        effectMs: slot.posed.effectMs === undefined ? null : slot.posed.effectMs
                        still: slot.still
                        playVideo: slot.playVideo
                        videoSound: slot.videoSound
                    }
                }
            }
        }
    }
}
