import QtQuick
import LaSorel.Ui

// One step of the wizard's header: done (a tick), current (accent pill) or upcoming (muted).
Rectangle {
    id: chip
    property string label
    // "done", "current" or "upcoming"
    property string state: "upcoming"
    readonly property bool done: state === "done"
    readonly property bool current: state === "current"
    width: row.width + 20
    height: 28
    radius: 20
    color: current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
    Behavior on color { ColorAnimation { duration: 250 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SorelIcon {
            visible: chip.done
            name: "tick_circle"
            size: 13
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.pixelSize: 12
            font.weight: chip.current ? Font.Bold : Font.Medium
            color: chip.current ? Theme.accent : chip.done ? Theme.text : Theme.muted
            Behavior on color { ColorAnimation { duration: 250 } }
        }
    }
}
