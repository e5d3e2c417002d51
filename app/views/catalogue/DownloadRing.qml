import QtQuick
import QtQuick.Shapes

// A download's progress as a white ring, 48 px across with a 3 px stroke: the arc from the top shows `fraction`
// (0 to 1); while the size is unknown (a negative fraction) a quarter arc turns without end.
Item {
    id: ring
    objectName: "downloadRing"
    property real fraction: -1
    readonly property bool known: fraction >= 0

    implicitWidth: 48
    implicitHeight: 48
    // Once the size is known the arc starts at the top again.
    onKnownChanged: if (known) arc.rotation = 0

    Shape {
        id: arc
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: "white"
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - 3) / 2
                radiusY: (ring.height - 3) / 2
                startAngle: -90
                sweepAngle: ring.known ? 360 * Math.min(1, ring.fraction) : 90
            }
        }
        RotationAnimator on rotation {
            running: !ring.known && ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
