import QtQuick
import LaSorel.Ui

// The guided tour over the main window: the window dimmed around the current step's control, the hole moving
// from one control to the next, and the card beside it. It takes the keyboard while shown: Escape leaves, the
// right arrow and Enter go forward, the left arrow goes back. Taps on the dimmed window do nothing.
FocusScope {
    id: overlay
    objectName: "tourOverlay"
    property var app
    visible: tour.running
    opacity: 0
    function t(text, values) { return overlay.app.tr(text, overlay.app.textRevision, values || {}) }

    property real travel: 1
    property real pulse: 0
    readonly property rect hole: (tour.index, tour.count, tour.running) ? tour.holeAt(travel, width, height) : Qt.rect(0, 0, 0, 0)
    readonly property point cardPlace: (tour.index, tour.count) ? tour.cardAt(width, height, hole.width) : Qt.point(0, 0)

    // Starts a tour unless one runs.
    function begin() {
        if (!tour.start())
            return
        travel = 1
        fade.stop()
        appear.restart()
        forceActiveFocus()
    }
    function close() {
        if (!tour.running || fade.running)
            return
        appear.stop()
        fade.restart()
    }

    GuidedTour {
        id: tour
        objectName: "guidedTour"
        onMoved: travelAnimation.restart()
        onCloseRequested: overlay.close()
    }
    NumberAnimation { id: travelAnimation; target: overlay; property: "travel"; from: 0; to: 1; duration: 420 }
    NumberAnimation { id: appear; target: overlay; property: "opacity"; to: 1; duration: 260; easing.type: Easing.OutQuad }
    SequentialAnimation {
        id: fade
        NumberAnimation { target: overlay; property: "opacity"; to: 0; duration: 260; easing.type: Easing.OutQuad }
        ScriptAction { script: tour.stop() }
    }
    NumberAnimation on pulse { running: tour.running; from: 0; to: 1; duration: 1600; loops: Animation.Infinite }

    // Made for a tour only: a painted item keeps a picture of its size, hidden or not.
    Loader {
        anchors.fill: parent
        active: tour.running
        sourceComponent: SpotlightItem {
            objectName: "spotlight"
            hole: overlay.hole
            color: Theme.accent
            pulse: overlay.pulse
        }
    }
    // The dimmed window swallows every press, on the hole too.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    // Made for a tour only too, and named by its file: its shadow is all the main window takes from the graphical
    // effects module, whose libraries hold about 7 MB from the moment they are loaded.
    Loader {
        id: card
        active: tour.running
        source: "TourCard.qml"
        x: overlay.cardPlace.x
        y: overlay.cardPlace.y
        Behavior on x { NumberAnimation { duration: 420; easing.type: Easing.InOutCubic } }
        Behavior on y { NumberAnimation { duration: 420; easing.type: Easing.InOutCubic } }
        onLoaded: {
            item.step = Qt.binding(() => tour.step)
            item.index = Qt.binding(() => tour.index)
            item.count = Qt.binding(() => Math.max(1, tour.count))
            item.t = overlay.t
        }
        Connections {
            target: card.item
            function onPrevious() { tour.go(tour.index - 1) }
            function onNext() { tour.go(tour.index + 1) }
            function onClose() { overlay.close() }
        }
    }

    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape)
            overlay.close()
        else if (event.key === Qt.Key_Right || event.key === Qt.Key_Return)
            tour.go(tour.index + 1)
        else if (event.key === Qt.Key_Left)
            tour.go(tour.index - 1)
        else
            return
        event.accepted = true
    }
}
