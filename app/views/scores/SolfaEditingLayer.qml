import QtQuick
import LaSorel
import LaSorel.Ui

// The editing overlays of one system grid, laid over it with the grid's size: the cell editor on the cell being
// typed, the measure menus on the strip labels, and over each label of the marks row its tooltip and its removal
// by a right click. Everything is placed from the grid's own layout. A read-only grid (no controller) gets no
// editor and no menu: its strip labels stay plain and its mark labels only tell what they are.
Item {
    id: editingLayer
    // The `SolfaSystemGrid` this layer edits.
    property Item grid
    // The chord dialog the measure menus open (a `SolfaChordDialog`); the layer makes its own when none is given.
    property var chordDialog: null

    readonly property alias places: places
    readonly property bool editable: places.controller !== null

    SolfaGridOverlay {
        id: places
        grid: editingLayer.grid
    }

    Repeater {
        // One editor per cell: a new key makes a new editor with a fresh text and selection.
        model: editingLayer.editable && places.editing ? [places.editorKey] : []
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
        model: editingLayer.editable ? places.measureCount : 0
        delegate: MeasureMenu {
            required property int index
            readonly property rect strip: places.revision >= 0 ? places.stripRect(index) : Qt.rect(0, 0, 0, 0)
            x: strip.x
            y: strip.y
            width: strip.width
            height: strip.height
            controller: places.controller
            system: editingLayer.grid ? editingLayer.grid.system : 0
            measure: index
            onChordWanted: (cell) => (editingLayer.chordDialog || ownChordDialog).editSolfaChord(places.controller, cell)
        }
    }

    Repeater {
        model: places.markLabels
        delegate: Item {
            id: markLabel
            required property var modelData
            required property int index
            objectName: "markLabel" + index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            MouseArea {
                id: markArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: editingLayer.editable ? Qt.RightButton : Qt.NoButton
                onClicked: places.removeMark(markLabel.index)
            }
            PlainToolTip {
                objectName: "markTip"
                visible: markArea.containsMouse
                delay: 500
                text: markLabel.modelData.tooltip
            }
        }
    }

    SolfaChordDialog { id: ownChordDialog }
}
