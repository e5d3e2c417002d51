import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The menu of one measure, anchored on its strip label (drawn by the grid beneath): a hand cursor, the tooltip
// naming the measure, a click opens the menu and a second click closes it. Its entries are the measure menu's
// table read when it opens; the chord entry asks the layer to open the chord dialog.
Item {
    id: anchor
    objectName: "measureMenuAnchor" + measure
    property QtObject controller
    property int system: 0
    property int measure: 0
    signal chordWanted(var cell)

    readonly property SolfaMeasureMenuModel model: SolfaMeasureMenuModel {
        controller: anchor.controller
        system: anchor.system
        measure: anchor.measure
    }
    readonly property alias menu: menu
    function toggle() {
        if (menu.visible) {
            menu.close()
            return
        }
        menu.entries = anchor.model.entries()
        menu.popup(anchor, 0, anchor.height)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: anchor.toggle()
    }
    PlainToolTip {
        visible: area.containsMouse && !menu.visible
        delay: 500
        text: anchor.model.tooltip
    }
    SorelMenu {
        id: menu
        objectName: "measureMenu"
        // A press on the label is the anchor's own: its click closes the menu rather than opening it again.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onEntryChosen: (entry) => {
            if (entry.chord)
                anchor.chordWanted(anchor.model.chordCell())
            else
                anchor.model.choose(entry.id)
        }
    }
}
