// The announcement stage: the announcement shown now on top of those still leaving, each leaving one playing its
// exit motions, or fading out when it has none, until its removal time.
import QtQuick
import LaSorel

Item {
    id: stage

    // The planner's stage: "announcement" (absent for none) and "revision".
    property var plan: ({})
    property bool animate: true
    property bool playVideo: false
    property bool videoSound: true

    objectName: "announcementStage"
    visible: memory.count > 0

    AnnouncementStageModel {
        id: memory
        objectName: "announcementStageModel"
        animate: stage.animate
        stage: stage.plan || ({})
    }

    Repeater {
        model: memory

        delegate: Item {
            id: staged
            required property var scene
            required property string identity
            required property bool exiting
            required property bool fading
            // The template holds glass: it fades through its glass fade, never through an opacity layer.
            required property bool glass
            property real fade: 1

            objectName: "stagedAnnouncement"
            width: stage.width
            height: stage.height
            opacity: glass ? 1 : fade
            // Faded as one picture, so that a text over a box never shows the box through it.
            layer.enabled: !glass && fading && opacity < 1

            NumberAnimation on fade {
                running: staged.fading
                from: 1
                to: 0
                duration: memory.fadeMs
            }

            GlassFadeIn {
                anchors.fill: parent
                value: staged.glass ? staged.fade : 1

                TemplateLayer {
                    anchors.fill: parent
                    scene: staged.scene
                    animate: stage.animate
                    exiting: staged.exiting
                    playVideo: stage.playVideo
                    videoSound: stage.videoSound
                }
            }
        }
    }
}
