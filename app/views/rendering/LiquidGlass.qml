// A glass pane: what is drawn beneath it (the background picture and the items drawn before it), gathered small,
// blurred across and down and drawn into the pane's shape (through the liquid body when the pane is liquid), the
// element's own drawing over it, faded by the glass fade above, and the light on top of a liquid pane.
import QtQuick
import LaSorel

LiquidGlassPane {
    id: pane

    // The element's own drawing goes here.
    readonly property Item contentItem: drawing
    readonly property string shaders: "qrc:/qt/qml/LaSorel/views/rendering/shaders/"

    visible: !hidden

    Item {
        id: body
        anchors.fill: parent
        visible: pane.seesBeneath

        // What lies over the picture under the pane when it is more than three items (or one turned), bottom first,
        // each item's capture laid where it lies; drawn only into the grab, never on screen nor into the captures
        // of panes above.
        Item {
            id: beneath
            width: Math.max(1, pane.grabRect.width)
            height: Math.max(1, pane.grabRect.height)

            Repeater {
                objectName: "underlayStack"
                model: pane.stack
                delegate: ShaderEffect {
                    id: laid
                    required property Item layerCapture
                    required property size layerSize
                    required property matrix4x4 layerMatrix
                    required property real layerOpacity
                    width: layerSize.width
                    height: layerSize.height
                    property var source: layerCapture
                    opacity: layerOpacity
                    transform: Matrix4x4 { matrix: laid.layerMatrix }
                }
            }
        }
        GlassTexture {
            id: grab
            visible: false
            sourceItem: pane.stacked ? beneath : null
            hideSource: true
            textureSize: pane.grabSize
            smooth: true
        }
        // The box's picture, whole: it changes only with the background.
        GlassTexture {
            id: pictureCopy
            visible: false
            sourceItem: pane.backdropSource
            textureSize: pane.pictureTextureSize
            smooth: true
        }
        // The blur, across then down, each pass drawn into a texture of the grab's size; the first pass gathers
        // what lies beneath. A blur that takes the centre alone is drawn across only.
        ShaderEffect {
            id: across
            width: Math.max(1, pane.grabSize.width)
            height: Math.max(1, pane.grabSize.height)
            property var picture: pictureCopy
            property real pictureShown: pane.backdropSource ? 1 : 0
            property vector4d pictureRect: pane.pictureRect
            // A slot where no item lies is not sampled (its opacity is 0), but needs a texture all the same.
            property var over0: pane.stacked ? grab : pane.overCaptures[0] ?? pictureCopy
            property var over1: pane.overCaptures[1] ?? pictureCopy
            property var over2: pane.overCaptures[2] ?? pictureCopy
            property vector4d overRect0: pane.overRects[0]
            property vector4d overRect1: pane.overRects[1]
            property vector4d overRect2: pane.overRects[2]
            property vector4d overOpacities: pane.overOpacities
            property vector2d texelStep: Qt.vector2d(1 / width, 0)
            property real centreWeight: pane.blurCentre
            property vector4d tapOffsets: pane.blurOffsets
            property vector4d tapWeights: pane.blurWeights
            fragmentShader: pane.shaders + "glass_blur_across.frag.qsb"
        }
        GlassTexture {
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
            property vector2d texelStep: Qt.vector2d(0, 1 / height)
            property real centreWeight: pane.blurCentre
            property vector4d tapOffsets: pane.blurOffsets
            property vector4d tapWeights: pane.blurWeights
            fragmentShader: pane.shaders + "glass_blur.frag.qsb"
        }
        GlassTexture {
            id: downTexture
            visible: false
            sourceItem: down
            hideSource: true
            smooth: true
        }
        // A liquid body: what lies beneath refracted through the glass over the pane's whole box, drawn small, as
        // fine as twice the grab.
        ShaderEffect {
            id: refracted
            width: Math.max(1, pane.refractionSize.width)
            height: Math.max(1, pane.refractionSize.height)
            property var source: pane.blurs ? downTexture : acrossTexture
            property size paneSize: Qt.size(pane.width, pane.height)
            property real cornerRadius: pane.cornerRadius
            property real oval: pane.oval ? 1 : 0
            property vector3d mapX: pane.mapX
            property vector3d mapY: pane.mapY
            property real rim: pane.rim
            property real lens: pane.lens
            property real liquid: pane.strength
            fragmentShader: pane.liquidBody ? pane.liquidShader : ""
            onStatusChanged: {
                if (status === ShaderEffect.Error && pane.liquidBody)
                    pane.shaderFailed(log)
            }
        }
        GlassTexture {
            id: refractedTexture
            visible: false
            sourceItem: refracted
            hideSource: true
            smooth: true
        }
        // The body inside the pane's outline, at full size: the refracted texture of a liquid pane stretched over
        // the pane, else the blurred backdrop (frosted glass, also when the liquid shader is missing).
        ShaderEffect {
            objectName: "glassBody"
            anchors.fill: parent
            opacity: pane.backdropOpacity
            property var source: pane.liquidBody ? refractedTexture : pane.blurs ? downTexture : acrossTexture
            property size paneSize: Qt.size(width, height)
            property real cornerRadius: pane.cornerRadius
            property real oval: pane.oval ? 1 : 0
            property vector3d mapX: pane.liquidBody ? Qt.vector3d(1 / Math.max(1, width), 0, 0) : pane.mapX
            property vector3d mapY: pane.liquidBody ? Qt.vector3d(0, 1 / Math.max(1, height), 0) : pane.mapY
            fragmentShader: pane.shaders + "frosted_glass.frag.qsb"
        }
    }

    Item {
        id: drawing
        anchors.fill: parent
    }
    // While the pane fades, the element's drawing faded as one picture, drawn in the frame that fades it.
    GlassTexture {
        anchors.fill: parent
        visible: pane.fade < 1
        sourceItem: visible ? drawing : null
        hideSource: true
        smooth: false
        opacity: pane.fade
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
