import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The side panel "Indications": the mark table's chips by kind, toggled on the chosen note cell's beat, a free
// text, and the fermatas and marks of the chosen measure, each removable. Its switch and field start afresh each
// time the panel is made; everything else is read from the controller on each change.
Rectangle {
    id: panel
    objectName: "marksPanel"
    property QtObject controller
    // Runs for the close button.
    property var closeAction: null

    readonly property SolfaMarksModel marks: SolfaMarksModel { controller: panel.controller; allVoices: allVoices.checked }
    implicitWidth: 320
    width: 320
    color: Theme.panel

    readonly property ThemePalette themePalette: ThemePalette { target: panel }

    function addText() {
        if (panel.marks.addText(freeText.text))
            freeText.text = ""
    }

    Rectangle {
        width: 1
        height: parent.height
        color: Theme.border
    }

    component SectionTitle: Text {
        textFormat: Text.PlainText
        color: Theme.muted
        // 10.5 logical pixels.
        font.pointSize: 7.875
        font.bold: true
        font.letterSpacing: 0.6
    }
    component Chip: Rectangle {
        id: chip
        property string label
        property string tip
        property bool selected: false
        property bool bold: false
        property bool italic: false
        property bool removable: false
        signal pressed()
        implicitWidth: chipText.implicitWidth + (removable ? 30 : 16)
        implicitHeight: chipText.implicitHeight + 8
        radius: 8
        color: selected ? Theme.accentSoft : "transparent"
        border.color: selected ? Theme.accent : Theme.border
        opacity: enabled ? 1 : 0.45
        Text {
            id: chipText
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label + (chip.removable ? "  \u00d7" : "")
            textFormat: Text.PlainText
            color: Theme.text
            // 12.5 logical pixels.
            font.pointSize: 9.375
            font.weight: chip.bold ? Font.Bold : Font.Medium
            font.italic: chip.italic
        }
        HoverHandler { id: chipHover }
        TapHandler { onTapped: chip.pressed() }
        PlainToolTip {
            visible: chipHover.hovered && chip.tip !== ""
            delay: 300
            text: chip.tip
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 13
        anchors.rightMargin: 12
        anchors.topMargin: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: panel.marks.text("Indications")
                textFormat: Text.PlainText
                color: Theme.text
                font.bold: true
                font.pixelSize: 15
            }
            ToolButton {
                objectName: "marksPanelClose"
                text: "\u2715"
                onClicked: if (panel.closeAction) panel.closeAction()
                PlainToolTip { visible: parent.hovered; text: panel.marks.text("Fermer (Ctrl+I)") }
            }
        }
        Text {
            objectName: "marksSubtitle"
            Layout.fillWidth: true
            text: panel.marks.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.muted
            font.pixelSize: 12
        }
        SorelSwitch {
            id: allVoices
            objectName: "marksAllVoices"
            text: panel.marks.text("Articulations sur toutes les voix")
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Theme.border
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                width: parent.width
                spacing: 8
                Repeater {
                    model: panel.marks
                    delegate: ColumnLayout {
                        id: section
                        required property string title
                        required property var chips
                        Layout.fillWidth: true
                        spacing: 6
                        SectionTitle { text: section.title }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: section.chips
                                delegate: Chip {
                                    required property var modelData
                                    objectName: "markChip_" + modelData.code
                                    label: modelData.text
                                    tip: modelData.tooltip
                                    selected: modelData.selected
                                    bold: modelData.bold
                                    italic: modelData.italic
                                    enabled: modelData.enabled
                                    onPressed: panel.marks.toggle(modelData.code)
                                }
                            }
                        }
                    }
                }
                SectionTitle { text: panel.marks.text("TEXTE LIBRE") }
                RowLayout {
                    Layout.fillWidth: true
                    TextField {
                        id: freeText
                        objectName: "marksFreeText"
                        Layout.fillWidth: true
                        placeholderText: panel.marks.text("Refrain, Avec expression, Solo…")
                        onAccepted: panel.addText()
                    }
                    ToolButton {
                        objectName: "marksAddText"
                        text: "+"
                        enabled: panel.marks.noteChosen
                        onClicked: panel.addText()
                        PlainToolTip { visible: parent.hovered; text: panel.marks.text("Ajouter au temps choisi") }
                    }
                }
                ColumnLayout {
                    objectName: "measureMarks"
                    visible: panel.marks.measureMarks.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 6
                    SectionTitle { text: panel.marks.text("DANS CETTE MESURE") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: panel.marks.measureMarks
                            delegate: Chip {
                                required property var modelData
                                required property int index
                                objectName: "measureMark" + index
                                label: modelData.text
                                tip: modelData.tooltip
                                removable: true
                                onPressed: panel.marks.removeMeasureMark(index)
                            }
                        }
                    }
                }
            }
        }
    }
}
