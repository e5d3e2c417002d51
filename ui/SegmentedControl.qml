import QtQuick
import LaSorel.Ui

// A row of mutually exclusive choices drawn as one rounded frame ("Se connecter / Créer un compte", "Mes
// partitions / Catalogue", a search's scopes): put `SegmentButton`s in it; the chosen one is filled with the
// accent's tint.
Rectangle {
    id: frame
    default property alias segments: row.data
    property real segmentHeight: 30
    implicitWidth: row.implicitWidth + 6
    implicitHeight: segmentHeight + 6
    radius: 10
    color: Theme.surface
    border.color: Theme.border

    Row {
        id: row
        x: 3
        y: 3
        height: frame.segmentHeight
        spacing: 2
    }
}
