// A glass pane: what is drawn beneath it (the background picture and the items drawn before it), grabbed small,
// blurred across and down and drawn into the pane's shape (through the liquid body when the pane is liquid), the
// element's own drawing over it, faded by the glass fade above, and the light on top of a liquid pane.
import QtQuick
import LaSorel

LiquidGlassPane {
    id: pane

    // The element's own drawing goes here.
    readonly property Item contentItem: drawing
    readonly property string shaders: "qrc:/qt/qml/LaSorel/views/projection/shaders/"

    visible: !hidden

    Item {
        id: body
        anchors.fill: parent
        visible: pane.seesBeneath

        // The items beneath this pane that its box's other panes do not share, over what they all do.
        GlassUnderlayStack {
            id: own
            model: pane.beneath
            area: Qt.size(pane.grabRect.width, pane.grabRect.height)
            textureSize: pane.grabSize
            base: pane.sharedTexture
            baseRect: pane.sharedInGrab
            baseOpacity: pane.sharedOpacity
        }
        // What lies beneath, blurred across then down, each pass drawn into a texture of the grab's size.
        ShaderEffect {
            id: across
            readonly property bool ownFirst: !!own.texture
            width: Math.max(1, pane.grabSize.width)
            height: Math.max(1, pane.grabSize.height)
            property var source: ownFirst ? own.texture : pane.sharedTexture
            property vector4d sourceMap: ownFirst ? Qt.vector4d(0, 0, 1, 1) : pane.sharedMap
            property real strength: ownFirst ? own.textureOpacity : pane.sharedOpacity
            property vector2d texelStep: Qt.vector2d(1 / width, 0)
            property real centreWeight: pane.blurCentre
            property vector4d tapOffsets: pane.blurOffsets
            property vector4d tapWeights: pane.blurWeights
            fragmentShader: pane.shaders + "glass_blur.frag.qsb"
        }
        ShaderEffectSource {
            id: acrossTexture
            visible: false
            sourceItem: across
            hideSource: true
            smooth: true
        }
        ShaderEffect {
            id: down
            width: across.width
            height: across.height
            property var source: acrossTexture
            property vector4d sourceMap: Qt.vector4d(0, 0, 1, 1)
            property real strength: 1
            property vector2d texelStep: Qt.vector2d(0, 1 / height)
            property real centreWeight: pane.blurCentre
            property vector4d tapOffsets: pane.blurOffsets
            property vector4d tapWeights: pane.blurWeights
            fragmentShader: pane.shaders + "glass_blur.frag.qsb"
        }
        ShaderEffectSource {
            id: downTexture
            visible: false
            sourceItem: down
            hideSource: true
            smooth: true
        }
        ShaderEffect {
            objectName: "glassBody"
            anchors.fill: parent
            opacity: pane.backdropOpacity
            property var source: pane.reducedSigma > 0 ? downTexture : acrossTexture
            property size paneSize: Qt.size(width, height)
            property real cornerRadius: pane.cornerRadius
            property real oval: pane.oval ? 1 : 0
            property vector3d mapX: pane.mapX
            property vector3d mapY: pane.mapY
            property real rim: pane.rim
            property real lens: pane.lens
            property real liquid: pane.strength
            fragmentShader: pane.liquidBody ? pane.liquidShader : pane.shaders + "frosted_glass.frag.qsb"
            onStatusChanged: {
                if (status === ShaderEffect.Error && pane.liquidBody)
                    pane.shaderFailed(log)
            }
        }
    }

    Item {
        id: drawing
        anchors.fill: parent
        opacity: pane.fade
        layer.enabled: pane.fade < 1
    }

    LiquidLight {
        objectName: "liquidLight"
        anchors.fill: parent
        visible: pane.strength > 0
        strength: pane.strength
        radius: pane.cornerRadius
        oval: pane.oval
        unit: pane.unit
    }
}
