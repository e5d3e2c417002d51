import QtQuick
import QtQuick.Shapes
import LaSorel.Ui

// The shadow's direction as a small dial: a faint disc and a knob at the angle (counted counter-clockwise from
// the right). A press sets the angle under the pointer; a drag follows it; either is one undo step. Within 1 px
// of the centre the pointer changes nothing.
Item {
    id: dial
    property var panel
    property string key: "shadowDial"
    property real angle: 0
    readonly property real radius: Math.min(width, height) / 2 - 1
    readonly property real reach: Math.min(width, height) / 2 - 5

    objectName: "angleDial"
    implicitWidth: 30
    implicitHeight: 30

    function turnTo(point) {
        const a = panel.model.dialAngle(point.x - width / 2, point.y - height / 2)
        if (a !== null && a !== undefined)
            panel.model.update(key, a)
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: Qt.rgba(Theme.muted.r, Theme.muted.g, Theme.muted.b, 0.35)
            PathAngleArc { centerX: dial.width / 2; centerY: dial.height / 2; radiusX: dial.radius; radiusY: dial.radius; sweepAngle: 360 }
        }
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: Theme.accent
            PathAngleArc {
                centerX: dial.width / 2 + Math.cos(dial.angle * Math.PI / 180) * dial.reach
                centerY: dial.height / 2 - Math.sin(dial.angle * Math.PI / 180) * dial.reach
                radiusX: 3.2
                radiusY: 3.2
                sweepAngle: 360
            }
        }
    }
    TapHandler {
        onTapped: (point) => { dial.panel.model.begin(); dial.turnTo(point.position); dial.panel.model.end() }
    }
    DragHandler {
        id: drag
        target: null
        dragThreshold: 1
        onActiveChanged: {
            if (active) {
                dial.panel.model.begin()
                dial.turnTo(centroid.pressPosition)
            } else {
                dial.panel.model.end()
            }
        }
        onCentroidChanged: if (active) dial.turnTo(centroid.position)
    }
    HoverHandler { id: hover }
    PlainToolTip { visible: hover.hovered && !drag.active; text: dial.panel.t("Angle de l'ombre : glisser"); delay: 400 }
}
