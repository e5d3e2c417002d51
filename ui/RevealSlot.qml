import QtQuick
import LaSorel.Ui

// A slot of the vertical reading toolbar that shows its tool (or separator) only when `shown`: the tool fades
// in or out over 180 ms while the slot's height follows over 240 ms, so the tools below slide instead of
// jumping. A hidden slot takes no height.
Item {
    id: slot
    property bool shown: false
    default property alias child: holder.data

    implicitWidth: Math.max(44, holder.childrenRect.width)
    implicitHeight: targetHeight
    readonly property real targetHeight: shown ? holder.childrenRect.height + 4 : 0
    height: targetHeight
    clip: true
    Behavior on height {
        enabled: Theme.animationsEnabled
        NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
    }

    Item {
        id: holder
        objectName: "revealContent"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: childrenRect.width
        height: childrenRect.height
        opacity: slot.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: Theme.animationsEnabled
            NumberAnimation { duration: 180 }
        }
    }
}
