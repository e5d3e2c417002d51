import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The editor's status bar: the primary element's place and size (or the pointer's place), then the view
// toggles and the zoom.
Rectangle {
    id: bar
    objectName: "editorStatusBar"
    property var app
    property var model
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    implicitHeight: 36

    ColorDialog { id: colorDialog }
    color: Theme.surface

    Flickable {
        anchors { left: parent.left; right: tools.left; top: parent.top; bottom: parent.bottom; leftMargin: 12 }
        clip: true
        contentWidth: coordinates.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        Row {
            id: coordinates
            height: parent.height
            Repeater {
                model: bar.model.coordinates
                delegate: Text {
                    required property var modelData
                    required property int index
                    objectName: "coordinate" + index
                    width: 74
                    height: coordinates.height
                    verticalAlignment: Text.AlignVCenter
                    text: modelData.label + " : " + modelData.value
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    Row {
        id: tools
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 8 }
        spacing: 2
        ToolIconButton {
            objectName: "checkerToggle"
            size: 30
            glyph: Glyphs.image
            tooltip: bar.model.checker ? bar.t("Fond de la projection") : bar.t("Damier (transparence)")
            selected: bar.model.checker
            onClicked: bar.model.toggleChecker()
        }
        ToolIconButton {
            objectName: "snapToggle"
            size: 30
            glyph: Glyphs.pushPin
            tooltip: bar.t("Magnétisme (repères)")
            selected: bar.model.snap
            onClicked: bar.model.toggleSnap()
        }
        ToolIconButton {
            id: gridButton
            objectName: "gridToggle"
            size: 30
            glyph: Glyphs.tray
            tooltip: bar.t("Grille")
            selected: !!bar.model.grid.on
            onClicked: gridMenu.opened ? gridMenu.close() : gridMenu.open()
            Popup {
                id: gridMenu
                objectName: "gridMenu"
                y: -implicitHeight - 6
                x: -width / 2
                padding: 14
                background: Rectangle { color: Theme.panel; border.color: Theme.border; radius: 10 }
                GridSettings {
                    app: bar.app
                    model: bar.model
                    colorDialog: colorDialog
                }
            }
        }
        ToolIconButton {
            objectName: "rulersToggle"
            size: 30
            glyph: Glyphs.resize
            tooltip: bar.t("Règles")
            selected: bar.model.rulers
            onClicked: bar.model.toggleRulers()
        }
        ToolIconButton {
            objectName: "zoomOut"
            size: 30
            glyph: Glyphs.minus
            tooltip: bar.t("Zoom arrière (Ctrl −)")
            onClicked: bar.model.zoomOut()
        }
        Button {
            objectName: "zoomLabel"
            flat: true
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            text: bar.model.zoomLabel
            font.family: Theme.fontFamily
            font.pixelSize: 12
            onClicked: bar.model.zoomFit()
        }
        ToolIconButton {
            objectName: "zoomIn"
            size: 30
            glyph: Glyphs.plus
            tooltip: bar.t("Zoom avant (Ctrl +)")
            onClicked: bar.model.zoomIn()
        }
    }
}
