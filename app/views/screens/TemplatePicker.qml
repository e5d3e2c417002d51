import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The drop-down of a layer's template (or, with `kind`, of an agenda kind's); it reads the output's choice in
// the active look at every change and stores the chosen entry there.
Rectangle {
    id: picker
    property var model
    property string layerName
    property string kind: ""
    readonly property var entries: model.templateEntries(layerName, kind, model.revision)
    readonly property string value: model.templateValue(layerName, kind, model.revision)
    objectName: "templatePicker_" + layerName + (kind !== "" ? "_" + kind : "")
    implicitHeight: 30
    implicitWidth: 160
    radius: 8
    color: Theme.surface
    border.color: Theme.border

    PlainComboBox {
        id: box
        objectName: picker.objectName + "_box"
        anchors { fill: parent; leftMargin: 4; rightMargin: 2 }
        flat: true
        model: picker.entries
        textRole: "label"
        valueRole: "value"
        currentIndex: indexOfValue(picker.value)
        font.pixelSize: 13
        displayText: currentIndex >= 0 ? currentText
                   : picker.model.tr(picker.layerName === "annonces" && picker.kind === "" ? "Défilement en bas (par défaut)" : "Aucun modèle")
        contentItem: Text {
            textFormat: Text.PlainText
            leftPadding: 6
            text: box.displayText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            color: box.currentIndex >= 0 ? Theme.text : Theme.muted
        }
        onActivated: (i) => picker.model.chooseTemplate(picker.layerName, picker.kind, valueAt(i))
    }
}
