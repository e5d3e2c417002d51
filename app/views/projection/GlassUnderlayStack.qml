// What lies beneath glass as one small texture: one capture of each item (a GlassUnderlayModel's rows), stacked in
// drawing order over the grab's part of the box (over `base`, a texture drawn at `baseRect`, when there is one) and
// grabbed; the capture itself when it is the only thing and covers the grab as it is. The stack is drawn only into
// the grab, never on screen nor into other captures.
import QtQuick

Item {
    id: underlay

    property var model: null
    // The grab, in box units, and its texture size.
    property size area
    property size textureSize
    property var base: null
    property rect baseRect
    property real baseOpacity: 1

    readonly property bool stacked: !!model && model.count > 0 && (!!base || !model.direct)
    // Null while no capture lies beneath; read with `textureOpacity`.
    readonly property Item texture: !model || rows.count === 0 ? null : (stacked ? grab : rows.itemAt(0))
    readonly property real textureOpacity: stacked ? 1 : model.directOpacity

    Item {
        id: stack
        width: Math.max(1, underlay.area.width)
        height: Math.max(1, underlay.area.height)

        ShaderEffect {
            visible: underlay.stacked && !!underlay.base
            x: underlay.baseRect.x
            y: underlay.baseRect.y
            width: underlay.baseRect.width
            height: underlay.baseRect.height
            opacity: underlay.baseOpacity
            property var source: underlay.base
        }
        Repeater {
            id: rows
            model: underlay.model
            delegate: ShaderEffectSource {
                id: capture
                required property Item layerItem
                required property rect layerPart
                required property size layerTexture
                required property matrix4x4 layerMatrix
                required property real layerOpacity
                visible: underlay.stacked
                width: layerPart.width
                height: layerPart.height
                sourceItem: layerItem
                sourceRect: layerPart
                textureSize: layerTexture
                opacity: layerOpacity
                smooth: true
                transform: Matrix4x4 { matrix: capture.layerMatrix }
            }
        }
    }
    ShaderEffectSource {
        id: grab
        visible: false
        sourceItem: underlay.stacked ? stack : null
        hideSource: true
        textureSize: underlay.textureSize
        smooth: true
    }
}
