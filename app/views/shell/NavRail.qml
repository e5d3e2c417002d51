import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The column of section buttons on the left of the frame, as the usage mode and modules allow.
Item {
    id: rail
    objectName: "navRail"
    property var app
    width: 68

    SorelLogo {
        id: logo
        anchors.top: parent.top
        dark: Theme.dark
    }

    Flickable {
        anchors { top: logo.bottom; topMargin: 8; bottom: bottomButtons.top; left: parent.left; right: parent.right }
        contentHeight: sections.height
        clip: true
        Column {
            id: sections
            Repeater {
                model: rail.app.railSections
                RailButton {
                    app: rail.app
                    entry: modelData
                    onActivated: {
                        if (modelData.location !== "")
                            rail.app.go(modelData.location)
                        else if (menu.visible)
                            menu.close()
                        else
                            menu.popup(52, mapToItem(rail, 0, 0).y + height - 44)
                    }
                }
            }
        }
    }

    SorelMenu {
        id: menu
        objectName: "railMenu"
        Repeater {
            model: rail.app.railMenu
            SorelMenuItem {
                objectName: "railMenu:" + modelData.location
                text: rail.app.tr(modelData.label, rail.app.textRevision)
                onTriggered: rail.app.go(modelData.location)
            }
        }
    }

    Column {
        id: bottomButtons
        anchors { bottom: parent.bottom; bottomMargin: 10 }
        RailButton {
            objectName: "rail:theme"
            app: rail.app
            entry: ({ label: Theme.dark ? "Passer en mode clair" : "Passer en mode sombre",
                      icon: Theme.dark ? "light_mode" : "dark_mode", selectedIcon: "", glyph: "", location: "",
                      selected: false, badge: false })
            onActivated: rail.app.toggleTheme()
        }
        RailButton {
            app: rail.app
            entry: rail.app.railSettings
            onActivated: rail.app.go(rail.app.railSettings.location)
        }
    }
}
