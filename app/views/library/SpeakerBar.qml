import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The bottom of the library sidebar: the speaker picker (the chosen speaker's badge, a menu of all speakers) and
// the list's search field, in one rounded box under a line.
Item {
    id: bar
    objectName: "speakerBar"
    property var app
    property var model

    implicitHeight: 54 + 20

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    Rectangle {
        id: box
        anchors { fill: parent; leftMargin: 10; rightMargin: 10; topMargin: 10; bottomMargin: 10 }
        radius: 14
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        RowLayout {
            anchors { fill: parent; leftMargin: 7; rightMargin: 4 }
            spacing: 6
            AbstractButton {
                id: speakerButton
                objectName: "speakerButton"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                hoverEnabled: true
                PlainToolTip { visible: speakerButton.hovered; text: bar.model ? bar.model.speakerTooltip : "" }
                contentItem: SpeakerBadge {
                    objectName: "speakerButtonBadge"
                    speaker: bar.model ? bar.model.speaker : ({})
                    selected: true
                }
                background: null
                onClicked: {
                    if (!bar.model || bar.model.speakers.length === 0)
                        return
                    if (menu.visible)
                        menu.close()
                    else
                        menu.open()
                }
            }
            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 30; color: Theme.border }
            RoundSearchField {
                id: field
                objectName: "librarySidebarSearch"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                leftPadding: 34
                placeholderText: bar.app.tr("Rechercher", bar.app.textRevision)
                background: null
                suffix: Component { ClearFieldButton { onCleared: bar.model.clearSearch() } }
                onChanged: (text) => bar.model.typed(text)
            }
        }
    }

    // The field follows the sidebar when it empties it (a selection, "Effacer les filtres").
    Connections {
        target: bar.model
        function onFieldTextChanged() {
            if (field.text !== bar.model.fieldText)
                field.text = bar.model.fieldText
        }
    }

    SorelMenu {
        id: menu
        objectName: "speakerMenu"
        // Above the picker, which sits at the bottom of the window.
        parent: speakerButton
        x: 0
        y: -height - 14
        Instantiator {
            model: bar.model ? bar.model.speakers : []
            delegate: SorelMenuItem {
                id: entry
                objectName: "speaker:" + modelData.name
                implicitWidth: 264
                text: modelData.name
                topPadding: 5
                bottomPadding: 5
                highlighted: modelData.selected || hovered
                contentItem: RowLayout {
                    spacing: 10
                    SpeakerBadge {
                        objectName: "speakerBadge:" + modelData.name
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        speaker: modelData
                        selected: modelData.selected
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                        color: Theme.text
                    }
                }
                onTriggered: bar.model.chooseSpeaker(modelData.name)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
