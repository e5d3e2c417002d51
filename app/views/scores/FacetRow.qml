import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// One value of a facet: its tick box, its label (dim when no score would be left) and its count. A click anywhere
// on the row ticks or unticks it.
Rectangle {
    id: row
    objectName: "facetRow:" + value.value
    property var value
    signal tapped()
    implicitHeight: 30
    radius: 8
    color: hover.hovered ? Theme.surface : "transparent"
    HoverHandler { id: hover }
    TapHandler { onTapped: row.tapped() }
    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        spacing: 0
        SorelCheckBox {
            objectName: "facetTick"
            implicitWidth: 28
            implicitHeight: 28
            padding: 0
            checked: row.value.ticked
            onToggled: row.tapped()
        }
        Item { implicitWidth: 6 }
        Text {
            Layout.fillWidth: true
            text: row.value.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: row.value.count === 0 ? Theme.muted : Theme.text
        }
        Item { implicitWidth: 8 }
        Text {
            text: String(row.value.count)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.muted
        }
    }
}
