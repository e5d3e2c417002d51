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

            objectName: "stagedAnnouncement"
            width: stage.width
            height: stage.height
            // Faded as one picture, so that a text over a box never shows the box through it.
            layer.enabled: fading && opacity < 1

            NumberAnimation on opacity {
                running: staged.fading
                from: 1
                to: 0
                duration: memory.fadeMs
            }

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
