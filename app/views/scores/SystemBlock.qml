import QtQuick
import LaSorel

// The block of one system in the vertical and page sheets: the system header, a gap of 4 x zoom, the grid with its
// label column, then 18 x zoom below. Its height is the core's block height, so a sheet is counted without
// building it.
Column {
    id: root

    property ScoreSheet sheet
    property int system: 0
    property int viewKey: 0
    property var playing: null
    property real zoom: 1

    SystemHeader {
        width: root.width
        sheet: root.sheet
        system: root.system
        viewKey: root.viewKey
    }
    Item { width: 1; height: 4 * root.zoom }
    PlayingSystem {
        width: root.width
        sheet: root.sheet
        system: root.system
        playing: root.playing
    }
    Item { width: 1; height: 18 * root.zoom }
}
