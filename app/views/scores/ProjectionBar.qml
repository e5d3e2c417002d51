import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The strip above the sheet while this score is on the outputs: the mode, the zoom, the dark background, the
// header, the tools and stopping. Every change goes through the page to the projected score.
Rectangle {
    id: bar
    property var page
    property var app
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    implicitHeight: flow.implicitHeight + 16
    radius: 14
    color: Theme.panel
    border.color: Theme.border

    Flow {
        id: flow
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10

        Row {
            spacing: 6
            height: 32
            Rectangle { width: 8; height: 8; radius: 4; color: "#e53935"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.t("ÉCRAN DE PROJECTION")
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.fontFamily
                // 10.5 logical pixels.
                font.pointSize: 7.875
                font.bold: true
                font.letterSpacing: 0.6
            }
        }
        Row {
            Repeater {
                model: [{ mode: "page", text: "Partition entière" }, { mode: "line", text: "Une seule ligne" }]
                Button {
                    required property var modelData
                    objectName: "projectionMode_" + modelData.mode
                    text: bar.t(modelData.text)
                    highlighted: bar.page && bar.page.projectedMode === modelData.mode
                    onClicked: bar.page.setProjectedMode(modelData.mode)
                }
            }
        }
        ToolIconButton {
            objectName: "projectionSmaller"
            glyph: Glyphs.minus
            tooltip: bar.t("Plus petit")
            enabled: bar.page && bar.page.canShrink
            onClicked: bar.page.stepProjectedZoom(-1)
        }
        Text {
            objectName: "projectionZoom"
            width: 52
            height: 32
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: bar.page ? bar.page.projectedZoomText : ""
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.fontFamily
        }
        ToolIconButton {
            objectName: "projectionLarger"
            glyph: Glyphs.plus
            tooltip: bar.t("Plus grand")
            enabled: bar.page && bar.page.canGrow
            onClicked: bar.page.stepProjectedZoom(1)
        }
        Button {
            objectName: "projectionDark"
            checkable: true
            checked: bar.page && bar.page.projectedDark
            text: bar.t("Fond sombre")
            onToggled: bar.page.setProjectedDark(checked)
        }
        Button {
            objectName: "projectionHeader"
            checkable: true
            checked: bar.page && bar.page.projectedHeader
            text: bar.t("Titre")
            onToggled: bar.page.setProjectedHeader(checked)
        }
        Button {
            objectName: "projectionTools"
            flat: true
            text: bar.page && bar.page.toolsShown ? bar.t("Masquer les outils") : bar.t("Modifier la partition")
            onClicked: bar.page.toggleTools()
        }
        Button {
            objectName: "projectionStop"
            text: bar.t("Arrêter la projection")
            onClicked: bar.page.stopProjection()
        }
    }
}
