import QtQuick
import LaSorel

// The grid of one system of a sheet, the one part of a block bound to the playing beat: `playing` is the row's
// playing role ({meas, beat} while the beat is in this system, else null). The grid repaints only when what it draws
// changes; a played beat moves its playing cursor, a child item, and nothing else.
Item {
    id: root

    property ScoreSheet sheet
    property int system: 0
    property var playing: null
    // The sheet's scale; 0 takes the zoom.
    property real scale: 0
    // Measure widths of the line sheet; empty lets the grid share out its width.
    property var widths: []
    property bool showLabels: true
    readonly property bool holdsBeat: playing !== null && playing !== undefined
    readonly property SolfaSystemGrid grid: grid

    implicitHeight: grid.implicitHeight
    height: implicitHeight

    SolfaSystemGrid {
        id: grid
        objectName: "grid" + root.system
        controller: root.sheet ? root.sheet.controller : null
        system: root.system
        zoom: root.scale
        widths: root.widths
        showLabels: root.showLabels
        width: root.width
        height: implicitHeight
    }
}
