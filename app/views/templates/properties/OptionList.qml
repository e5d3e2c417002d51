import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A drop-down list bound to one property: the hint "—" when the chosen elements differ, `fallback` for a key the
// list does not hold (the element keeps its own until another is chosen). A choice reaches every chosen element.
ColumnLayout {
    id: list
    property var panel
    property string key
    property string label
    property var options: []
    property string fallback
    readonly property var model: panel.model
    readonly property bool mixed: model.revision >= 0 && model.mixed(key)
    readonly property int index: {
        if (model.revision < 0 || mixed)
            return -1
        const current = model.value(key)
        let found = -1
        for (let i = 0; i < options.length; ++i) {
            if (options[i].key === current)
                return i
            if (options[i].key === fallback)
                found = i
        }
        return found
    }

    objectName: "options:" + key
    Layout.fillWidth: true
    spacing: 2
    Text { text: list.panel.t(list.label); font.pixelSize: 12; color: Theme.muted }
    PlainComboBox {
        objectName: "optionBox"
        Layout.fillWidth: true
        model: list.options
        textRole: "label"
        currentIndex: list.index
        displayText: list.index < 0 ? "—" : currentText
        onActivated: (i) => {
            list.model.choose(list.key, list.options[i].key)
            currentIndex = Qt.binding(() => list.index)
        }
    }
}
