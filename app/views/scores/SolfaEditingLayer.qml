import QtQuick
import LaSorel

// The editing overlays of one system grid, laid over it with the grid's size: the cell editor on the cell being
// typed, and the measure menus on the strip labels. Everything is placed from the grid's own layout. A read-only
// grid (no controller) gets neither: its labels stay plain.
Item {
    id: layer
    // The `SolfaSystemGrid` this layer edits.
    property Item grid
    // The chord dialog the measure menus open (a `SolfaChordDialog`); the layer makes its own when none is given.
    property var chordDialog: null

    readonly property alias places: places
    readonly property bool editable: places.controller !== null

    SolfaGridOverlay {
        id: places
        grid: layer.grid
    }

    Repeater {
        // One editor per cell: a new key makes a new editor with a fresh text and selection.
        model: layer.editable && places.editing ? [places.editorKey] : []
        delegate: CellEditor {
            x: places.editorRect.x
            y: places.editorRect.y
            width: places.editorRect.width
            height: places.editorRect.height
            controller: places.controller
            cell: places.editorCell
            textStyle: places.editorStyle
        }
    }

    Repeater {
        model: layer.editable ? places.measureCount : 0
        delegate: MeasureMenu {
            required property int index
            readonly property rect strip: places.revision >= 0 ? places.stripRect(index) : Qt.rect(0, 0, 0, 0)
            x: strip.x
            y: strip.y
            width: strip.width
            height: strip.height
            controller: places.controller
            system: layer.grid ? layer.grid.system : 0
            measure: index
            onChordWanted: (cell) => (layer.chordDialog || ownChordDialog).editSolfaChord(places.controller, cell)
        }
    }

    SolfaChordDialog { id: ownChordDialog }
}
