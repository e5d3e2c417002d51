// What every glass pane of a glass box lies over, made once for all of them: the box's picture and the items
// beneath every pane, captured small over the part of the box the panes grab.
import QtQuick
import LaSorel

Item {
    id: shared

    required property GlassBackdrop box
    readonly property Item beneathTexture: beneath.texture
    signal texturesChanged()

    onBeneathTextureChanged: texturesChanged()

    GlassUnderlayStack {
        id: beneath
        model: shared.box.sharedBeneath
        area: Qt.size(shared.box.sharedRect.width, shared.box.sharedRect.height)
        textureSize: shared.box.sharedSize
    }
}
