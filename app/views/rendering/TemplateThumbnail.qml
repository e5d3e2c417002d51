// A small picture of a template: the captured picture once there is one; while it is captured, the template
// rendered live at 640 x 360 and scaled to the box, ignoring the pointer.
import QtQuick
import LaSorel

TemplateThumbnailItem {
    id: thumbnail

    render: live.item

    Loader {
        id: live
        active: thumbnail.capturing
        // The template's glass panes see the elements drawn before them; a thumbnail has no background picture.
        sourceComponent: GlassBackdrop {
            width: 640
            height: 360
            scale: Math.min(thumbnail.width / 640, thumbnail.height / 360)
            transformOrigin: Item.TopLeft
            backdropId: null

            TemplateLayer {
                objectName: "thumbnailRender"
                anchors.fill: parent
                scene: thumbnail.scene
                animate: false
                still: true
                enabled: false
            }
        }
    }
}
