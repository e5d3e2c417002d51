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

    // The buttons follow the number of menus only, and a menu is built the first time it opens: a change of one
    // entry (a page that can export, a projection state) rebuilds no button and only the menus already opened.
    Repeater {
        model: bar.app.menus.length
        delegate: ToolButton {
            id: menuButton
            required property int index
            readonly property var menuData: bar.app.menus[index] ?? ({ label: "", children: [] })
            objectName: "menuButton:" + menuData.label
            height: bar.height
            flat: true
            contentItem: Text {
                text: bar.app.tr(menuButton.menuData.label, bar.app.textRevision)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
            }
            focusPolicy: Qt.NoFocus
            background: Rectangle { color: menuButton.hovered || menuButton.down ? Theme.accentSoft : "transparent"; radius: 4 }
            onClicked: {
                popup.active = true
                popup.item.visible ? popup.item.close() : popup.item.open()
            }
            Component.onCompleted: if (menuData.tourKey) TourTargets.attach(menuData.tourKey, menuButton)
            Loader {
                id: popup
                active: false
                sourceComponent: AppMenu {
                    objectName: "menu:" + menuButton.menuData.label
                    y: menuButton.height
                    app: bar.app
                    entries: menuButton.menuData.children
                }
            }
        }
    }
}
