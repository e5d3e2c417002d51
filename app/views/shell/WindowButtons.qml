import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// Minimise, maximise or restore, and close; close goes through the same confirmation as any close request.
// Each acts on release (outside the click on press of the rest of the window), and a press dragged away does
// nothing.
Row {
    id: buttons
    objectName: "windowButtons"
    property var app

    component WindowButton: InstantPressExclude {
        id: cell
        property string glyph
        property string text
        property real iconSize: 18
        property bool rotated: false
        property bool danger: false
        signal activated()
        width: 46
        height: 36
        Accessible.role: Accessible.Button
        Accessible.name: text
        Rectangle {
            anchors.fill: parent
            color: hover.hovered ? (cell.danger ? "#E5484D" : Theme.accentSoft) : "transparent"
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: cell.glyph
            rotation: cell.rotated ? 45 : 0
            font.pixelSize: cell.iconSize
            color: hover.hovered && cell.danger ? "white" : Theme.text
        }
        HoverHandler { id: hover }
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: cell.activated() }
        PlainToolTip { visible: hover.hovered; text: cell.text }
    }

    WindowButton {
        objectName: "minimizeButton"
        glyph: "\u2013"
        text: buttons.app.tr("Réduire", buttons.app.textRevision)
        onActivated: buttons.app.minimize()
    }
    WindowButton {
        objectName: "maximizeButton"
        glyph: buttons.app.maximized ? "\u2750" : "\u25A1"
        iconSize: 15
        text: buttons.app.tr(buttons.app.maximized ? "Restaurer" : "Agrandir", buttons.app.textRevision)
        onActivated: buttons.app.toggleMaximized()
    }
    WindowButton {
        objectName: "closeButton"
        glyph: "+"
        rotated: true
        danger: true
        text: buttons.app.tr("Fermer", buttons.app.textRevision)
        onActivated: buttons.app.requestClose()
    }
}
