import QtQuick
import LaSorel.Ui

// A colour of the chosen elements: "—" when they differ, a no-entry sign when it is fully transparent. A tap opens
// the colour dialog with alpha, from the colour (made opaque when it is fully transparent); the colour chosen
// reaches the elements that were chosen when the dialog opened, and nothing when another choice was made since.
Item {
    id: swatch
    property var panel
    property string key
    readonly property var model: panel.model
    readonly property color shown: model.revision >= 0 && model.value(key) ? model.value(key) : "transparent"
    readonly property bool mixed: model.revision >= 0 && model.mixed(key)

    objectName: "swatch:" + key
    implicitWidth: 40
    implicitHeight: 24

    Swatch {
        anchors.fill: parent
        color: swatch.mixed ? Theme.panel : swatch.shown
        pressable: false
    }
    Text {
        anchors.centerIn: parent
        visible: swatch.mixed
        text: "—"
        font.pixelSize: 12
        color: Theme.text
    }
    GlyphIcon {
        anchors.centerIn: parent
        visible: !swatch.mixed && swatch.shown.a === 0
        glyph: "\ue3de"
        size: 14
        color: Theme.muted
    }
    HoverHandler { id: hover; enabled: swatch.mixed }
    PlainToolTip { visible: hover.hovered; text: swatch.panel.t("Couleurs différentes selon les objets") }
    TapHandler {
        onTapped: {
            const start = swatch.shown.a === 0 ? Qt.rgba(swatch.shown.r, swatch.shown.g, swatch.shown.b, 1) : swatch.shown
            const ticket = swatch.model.ticket()
            const model = swatch.model
            const key = swatch.key
            swatch.panel.colorDialog.pickColor(start, true, (picked) => { if (picked) model.setColorFor(ticket, key, picked) })
        }
    }
}
