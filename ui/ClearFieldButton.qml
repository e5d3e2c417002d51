import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The clear button of a search field: takes no space while the field is empty; pressing it empties the field,
// runs `cleared` and puts the caret back in the field.
ToolIconButton {
    id: button
    property Item field
    property string tooltipText: Texts.tr("Effacer la recherche", Texts.revision)
    signal cleared()

    readonly property bool empty: !field || field.text.length === 0
    objectName: "clearFieldButton"
    visible: !empty
    size: empty ? 0 : 32
    iconSize: 18
    glyph: Glyphs.clear
    tooltip: tooltipText
    onClicked: {
        if (!field)
            return
        field.clear()
        button.cleared()
        field.forceActiveFocus()
    }
}
