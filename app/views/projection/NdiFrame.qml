// What an NDI output renders off-screen: the view of its last payload on black, or on nothing when its backdrop
// is transparent; nothing at all while the output shows the received NDI feed. `ndi` is the window's state.
import QtQuick

Item {
    readonly property var payloadView: ndi.view

    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !payloadView.remote && (payloadView.screen || ({})).backdrop !== "transparent"
    }

    Loader {
        objectName: "ndiContent"
        anchors.fill: parent
        active: !payloadView.remote
        sourceComponent: PayloadView {
            payloadView: ndi.view
        }
    }
}
