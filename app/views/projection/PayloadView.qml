// The output view of an output window's last payload: the audience layer stack or the stage view inside the
// output's backdrop and corrections. `payloadView` is the window state's view map.
import QtQuick
import LaSorel

OutputView {
    id: payload
    property var payloadView: ({})
    // Videos play and templates move on outputs; the screens dialog's preview shows them still.
    property bool playVideo: true
    property bool animate: true

    screen: payloadView.screen || ({})
    formatLabel: payloadView.formatLabel || ""
    test: !!payloadView.test
    remote: !!payloadView.remote
    identify: !!payloadView.identify

    Item {
        objectName: "projectionContent"
        anchors.fill: parent

        ProjectionScreen {
            objectName: "projectionScreen"
            anchors.fill: parent
            visible: payloadView.main === "audienceLayers"
            inputs: payloadView.projection
            animate: payload.animate
            playVideo: payload.playVideo
            videoSound: payloadView.sound !== false
            web: WebProjectionView {
                anchors.fill: parent
                page: payloadView.web || null
            }
        }

        // A stage output shows the projected score alone.
        Loader {
            objectName: "stageScoreLoader"
            anchors.fill: parent
            active: payloadView.main === "score"
            sourceComponent: ScoreProjectionView {
                score: (payloadView.projection || ({})).score
            }
        }

        Loader {
            objectName: "stageLoader"
            anchors.fill: parent
            active: payloadView.main === "stageView"
            sourceComponent: StageView {
                readonly property var texts: payloadView.stage || ({})
                countdownTarget: texts.countdownTarget
                stageMessage: texts.stageMessage || ""
                currentTitle: texts.currentTitle || ""
                nextTitle: texts.nextTitle || ""
                message: texts.message || null
                current: texts.current || ({})
                next: texts.next || ({})
                fontFamily: texts.font || ""
            }
        }
    }
}
