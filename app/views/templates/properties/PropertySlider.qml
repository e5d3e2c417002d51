import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// One row: the label, a slider without steps whose thumb stays within its bounds, and the value, "—" when the
// chosen elements differ. The panel's value is `factor` times the element's property; a drag (or a tap on the
// track) is one undo step however many values it passes through. `whole` stores whole numbers; the value is
// written `textFactor` times with `decimals` decimals (a time in ms as seconds).
RowLayout {
    id: row
    property var panel
    property string key
    property string label
    property real from: 0
    property real to: 100
    property real factor: 1
    property string unit
    property bool whole: false
    property real textFactor: 1
    property int decimals: 0
    // The property's value when the element does not store it (a default left out of its JSON).
    property real absent: 0
    readonly property var model: panel.model
    readonly property real shown: {
        if (model.revision < 0)
            return 0
        const stored = model.value(key)
        return (stored === null || stored === undefined ? absent : Number(stored)) * factor
    }
    readonly property bool mixed: model.revision >= 0 && model.mixed(key)

    objectName: "slider:" + key
    Layout.fillWidth: true
    spacing: 6

    Text {
        Layout.preferredWidth: 96
        text: panel.t(row.label)
        font.pixelSize: 13
        color: Theme.text
        elide: Text.ElideRight
    }
    SorelSlider {
        id: slider
        objectName: "sliderControl"
        Layout.fillWidth: true
        from: row.from
        to: row.to
        value: Math.max(row.from, Math.min(row.to, row.shown))
        // Dragging sets the value itself; once released it follows the element again.
        onPressedChanged: {
            if (pressed) {
                row.model.begin()
            } else {
                row.model.end()
                value = Qt.binding(() => Math.max(row.from, Math.min(row.to, row.shown)))
            }
        }
        onMoved: row.model.update(row.key, row.whole ? Math.round(value / row.factor) : value / row.factor)
    }
    Text {
        objectName: "sliderValue"
        Layout.preferredWidth: 44
        horizontalAlignment: Text.AlignRight
        text: row.mixed ? "—" : (row.shown * row.textFactor).toFixed(row.decimals) + row.unit
        font.pixelSize: 12
        color: Theme.muted
    }
}
