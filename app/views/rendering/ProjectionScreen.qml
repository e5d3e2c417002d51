// One projected frame as the fixed stack of layers: background, audio, web page, the four text layers, the
// announcements, and the black curtain on top. Every rebuild derives the stack from `inputs`; the text layers
// cross between templates with their transitions.
import QtQuick
import LaSorel

Item {
    id: screen

    // "settings", "settingsSerial", "frame", "layers", "templates", "replay" (see ScreenPlanner), and "score" (the
    // projected score with its document, see projectedScoreVariant).
    property var inputs: ({})
    // Templates play their motions and exits (on outputs and in the return preview).
    property bool animate: true
    // Video backgrounds and video elements really play (only on outputs).
    property bool playVideo: false
    // The output lets videos play sound.
    property bool videoSound: true
    // The projected web page view, supplied by the caller.
    property Item web: null
    readonly property var plan: planner.plan
    // The background picture is still being decoded (a picture taken now would lack it).
    readonly property bool loading: backgroundLayer.visible && backgroundLayer.loading

    clip: true

    ScreenPlanner {
        id: planner
        inputs: screen.inputs
        animate: screen.animate
    }

    // A projected score fills the screen alone, and leaves it black while the output is blacked out. The view
    // stays while the score does, so that its layouts are kept across values.
    Rectangle {
        objectName: "scoreSlot"
        anchors.fill: parent
        visible: !!screen.plan.scoreOnly
        color: "black"

        Loader {
            objectName: "scoreLoader"
            anchors.fill: parent
            active: !!screen.plan.scoreOnly && !screen.plan.black
            sourceComponent: ScoreProjectionView {
                score: screen.inputs.score
            }
        }
    }

    // What glass panes of the templates refract and blur: the layers drawn beneath them, with a small picture of
    // the projection background in place of the background layer, kept only while a template drawn (or one still
    // leaving) holds glass, so that a slide change without glass reads no settings here.
    GlassBackdrop {
        objectName: "glassBackdrop"
        anchors.fill: parent
        readonly property bool wanted: (!!screen.plan.glass || holdsGlass) && !!screen.plan.background
        backdropId: wanted ? Backgrounds.describe(planner.settings || ({})).identity : null
        aspect: screen.height > 0 ? screen.width / screen.height : 16 / 9
        settings: wanted ? (planner.settings || ({})) : ({})
        pictured: backgroundLayer

        Item {
            id: stack
            objectName: "layerStack"
            anchors.fill: parent
            visible: !screen.plan.scoreOnly

            ProjectionBackground {
                id: backgroundLayer
                objectName: "backgroundLayer"
                anchors.fill: parent
                visible: !!screen.plan.background
                settings: planner.settings || ({})
                playVideo: screen.playVideo
            }

            TemplateLayer {
                objectName: "audioLayer"
                anchors.fill: parent
                visible: !!screen.plan.audio
                scene: screen.plan.audio || null
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
            }

            Item {
                objectName: "webSlot"
                anchors.fill: parent
                data: screen.web ? [screen.web] : []
            }

            LayerSwitch {
                objectName: "layer-agenda"
                anchors.fill: parent
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
                plan: screen.plan.layers ? (screen.plan.layers.agenda || null) : null
            }
            LayerSwitch {
                objectName: "layer-cantiques"
                anchors.fill: parent
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
                plan: screen.plan.layers ? (screen.plan.layers.cantiques || null) : null
            }
            LayerSwitch {
                objectName: "layer-bible"
                anchors.fill: parent
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
                plan: screen.plan.layers ? (screen.plan.layers.bible || null) : null
            }
            LayerSwitch {
                objectName: "layer-citations"
                anchors.fill: parent
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
                plan: screen.plan.layers ? (screen.plan.layers.citations || null) : null
            }

            TemplateLayer {
                objectName: "announcementsLayer"
                anchors.fill: parent
                visible: !!screen.plan.announcements
                scene: screen.plan.announcements || null
                animate: screen.animate
                playVideo: screen.playVideo
                videoSound: screen.videoSound
            }

            // Without a template of the look on the announcements layer: the built-in countdown, inset by the
            // margin, and the ticker along the bottom edge.
            Loader {
                objectName: "countdownSlot"
                anchors.fill: parent
                anchors.margins: screen.width * (screen.plan.countdown ? screen.plan.countdown.marginPct : 0) / 100
                active: !!screen.plan.countdown
                sourceComponent: Countdown {
                    plan: screen.plan.countdown
                    unit: screen.width / 1920
                }
            }
            Loader {
                objectName: "tickerSlot"
                anchors.fill: parent
                active: !!screen.plan.ticker
                sourceComponent: Ticker {
                    plan: screen.plan.ticker
                    unit: screen.width / 1920
                }
            }
            // The announcements the operator shows, with those still leaving.
            Loader {
                objectName: "stageSlot"
                anchors.fill: parent
                active: !!screen.plan.stage
                sourceComponent: AnnouncementStage {
                    plan: screen.plan.stage
                    animate: screen.animate
                    playVideo: screen.playVideo
                    videoSound: screen.videoSound
                }
            }
        }

    }

    Rectangle {
        objectName: "curtain"
        anchors.fill: parent
        visible: !screen.plan.scoreOnly
        color: "black"
        opacity: screen.plan.black ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: screen.plan.curtainMs || 0
                easing.type: Easing.Bezier
                easing.bezierCurve: screen.plan.curtainCurve || [0.42, 0, 1, 1, 1, 1]
            }
        }
    }
}
