import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The program's dialog: modal over a dimmed window, centred, on the theme's panel with a border and rounded
// corners, its title and every control inside it in the theme's colours, in both modes. Contents and footers are
// the caller's, sized by the dialog's width (less its padding).
Dialog {
    id: dialog
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 20
    topPadding: 8
    // Never wider or taller than the window it stands in.
    width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    font.family: Theme.fontFamily

    readonly property ThemePalette themePalette: ThemePalette { target: dialog }
    background: Rectangle {
        color: Theme.panel
        border.color: Theme.border
        radius: 14
    }
    header: Label {
        visible: dialog.title !== ""
        text: dialog.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 17
        font.weight: Font.DemiBold
        padding: 20
        bottomPadding: 8
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
    Overlay.modeless: Rectangle { color: Qt.rgba(0, 0, 0, 0.2) }
}
