import QtQuick
import QtQuick.Controls
import LaSorel.Ui
import LaSorel

// The wizard's header: the logo, the name and one chip per step, scrolled to the end when the card is narrow.
Item {
    id: header
    property var wizard
    height: 64

    Row {
        id: brand
        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        spacing: 10
        SorelLogoImage { size: 30; dark: Theme.dark; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "La Sorel"
            color: Theme.text
            font.pixelSize: 15
            font.bold: true
        }
    }

    Flickable {
        id: chips
        anchors { left: brand.right; leftMargin: 16; right: parent.right; rightMargin: 24; top: parent.top; bottom: parent.bottom }
        contentWidth: chipRow.width
        contentX: Math.max(0, contentWidth - width)
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentWidth > width
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, chips.width - width)
            height: chips.height
            spacing: 0
            Repeater {
                model: header.wizard.model.steps
                Row {
                    required property var modelData
                    required property int index
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Rectangle {
                        visible: index > 0
                        width: 14
                        height: 1
                        color: Theme.border
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    SetupStepChip {
                        objectName: "stepChip_" + modelData.name
                        label: header.wizard.t(modelData.label)
                        state: index < header.wizard.model.stepIndex ? "done"
                             : index === header.wizard.model.stepIndex ? "current" : "upcoming"
                    }
                }
            }
        }
    }
}
