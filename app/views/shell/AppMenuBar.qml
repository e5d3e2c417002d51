import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The panel button, then one button per menu ("Fichier", "Projection" in projection mode, "Outils",
// "Fenêtre", "Aide"), each opening its menu under it.
Row {
    id: bar
    objectName: "menuBar"
    property var app
    height: 36
    spacing: 2

    ToolButton {
        id: panelButton
        objectName: "panelButton"
        height: bar.height
        text: "\u2630"
        flat: true
        palette.buttonText: Theme.text
        background: Rectangle { color: panelButton.hovered ? Theme.accentSoft : "transparent"; radius: 4 }
        ToolTip.visible: hovered
        ToolTip.text: bar.app.tr("Afficher ou masquer le panneau (Ctrl+B)", bar.app.textRevision)
        focusPolicy: Qt.NoFocus
        onClicked: bar.app.actions.run("toggleSidebar", "")
        Component.onCompleted: TourTargets.attach("rail.panneau", panelButton)
    }

    Repeater {
        model: bar.app.menus
        delegate: ToolButton {
            id: title
            required property var modelData
            objectName: "menuButton:" + modelData.label
            height: bar.height
            flat: true
            contentItem: Text {
                text: bar.app.tr(title.modelData.label, bar.app.textRevision)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
            }
            focusPolicy: Qt.NoFocus
            background: Rectangle { color: title.hovered || title.down ? Theme.accentSoft : "transparent"; radius: 4 }
            onClicked: popup.visible ? popup.close() : popup.open()
            Component.onCompleted: if (modelData.tourKey) TourTargets.attach(modelData.tourKey, title)
            AppMenu {
                id: popup
                objectName: "menu:" + title.modelData.label
                y: title.height
                app: bar.app
                entries: title.modelData.children
            }
        }
    }
}
