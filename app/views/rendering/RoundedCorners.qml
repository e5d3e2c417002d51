// What it holds, clipped to a rounded rectangle of `radius` pixels filling it; no clip at 0.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: corners

    property real radius: 0

    layer.enabled: corners.radius > 0
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: corners.width
            height: corners.height
            radius: corners.radius
        }
    }
}
