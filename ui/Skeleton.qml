// Pulsing wrapper of a loading placeholder. Nested inside another Skeleton it shows its content as it is:
// the outer one already hides it from accessibility and pulses it.
import QtQuick
import LaSorel.Ui

Item {
    id: root

    readonly property bool isSorelSkeleton: true
    property bool nested: false
    readonly property bool pulsing: pulse.running
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function insideAnotherSkeleton() {
        for (let p = parent; p; p = p.parent) {
            if (p.isSorelSkeleton === true)
                return true;
        }
        return false;
    }

    onParentChanged: nested = insideAnotherSkeleton()
    Component.onCompleted: nested = insideAnotherSkeleton()

    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: !root.nested
        Accessible.ignored: !root.nested
    }

    SequentialAnimation {
        id: pulse
        running: !root.nested && Theme.animationsEnabled && root.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) holder.opacity = 1.0
        NumberAnimation { target: holder; property: "opacity"; from: 1.0; to: 0.45; duration: 850; easing.type: Easing.InOutQuad }
        NumberAnimation { target: holder; property: "opacity"; from: 0.45; to: 1.0; duration: 850; easing.type: Easing.InOutQuad }
    }
}
