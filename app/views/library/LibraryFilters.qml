import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The filter buttons of the library sidebar and, under them, the open filter's values as chips. Which panel is
// open and which values are chosen are the navigation's; every tap goes to the sidebar's model.
Column {
    id: filters
    objectName: "libraryFilters"
    property var app
    property var model
    readonly property var panel: model ? model.filterPanel : ({})
    readonly property bool panelOpen: panel.name !== undefined
    spacing: 8

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: filters.model ? filters.model.filterButtons : []
            delegate: Button {
                objectName: "filterButton:" + modelData.name
                flat: !modelData.highlighted
                highlighted: modelData.highlighted
                leftPadding: 10
                rightPadding: 8
                contentItem: Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 200)
                        text: modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: modelData.highlighted ? Theme.accent : Theme.text
                    }
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Glyphs.caretDown
                        size: 11
                        color: Theme.muted
                    }
                }
                background: Rectangle {
                    radius: 14
                    implicitHeight: 28
                    color: modelData.highlighted ? Theme.accentSoft : "transparent"
                    border.width: 1
                    border.color: modelData.highlighted ? Theme.accent : Theme.border
                }
                onClicked: filters.model.toggleFilter(modelData.name)
            }
        }
    }

    Rectangle {
        id: panelBox
        objectName: "filterPanel"
        visible: filters.panelOpen
        width: parent.width
        height: visible ? panelColumn.implicitHeight + 20 : 0
        radius: 10
        color: Theme.panel
        border.width: 1
        border.color: Theme.border

        Column {
            id: panelColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 8
            RowLayout {
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: filters.panelOpen ? filters.panel.label : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Button {
                    objectName: "filterPanelClear"
                    visible: filters.panelOpen && filters.panel.hasValue
                    flat: true
                    padding: 4
                    font.pixelSize: 12
                    text: filters.app.tr("Effacer", filters.app.textRevision)
                    onClicked: filters.model.clearOpenFilter()
                }
            }
            Text {
                objectName: "filterPanelEmpty"
                visible: filters.panelOpen && filters.panel.chips.length === 0
                width: parent.width
                wrapMode: Text.Wrap
                text: filters.app.tr("Aucune donnée pour ce filtre dans cette catégorie.", filters.app.textRevision)
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.muted
            }
            Flickable {
                width: parent.width
                height: Math.min(chipFlow.implicitHeight, 180)
                visible: filters.panelOpen && filters.panel.chips.length > 0
                contentHeight: chipFlow.implicitHeight
                clip: true
                interactive: contentHeight > height
                ScrollBar.vertical: ScrollBar { policy: chipFlow.implicitHeight > 180 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                Flow {
                    id: chipFlow
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: filters.panelOpen ? filters.panel.chips : []
                        delegate: Button {
                            objectName: "filterChip:" + modelData.text
                            readonly property bool compact: filters.panel.compact === true
                            enabled: modelData.enabled
                            opacity: modelData.enabled ? 1 : 0.35
                            checkable: false
                            padding: compact ? 2 : 6
                            leftPadding: compact ? 4 : 10
                            rightPadding: compact ? 4 : 10
                            contentItem: Text {
                                text: modelData.text
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                                color: modelData.selected ? "white" : Theme.text
                            }
                            background: Rectangle {
                                implicitWidth: compact ? 24 : 0
                                implicitHeight: compact ? 24 : 28
                                radius: compact ? 6 : 14
                                color: modelData.selected ? Theme.accent : Theme.accentSoft
                            }
                            onClicked: filters.model.chooseFilterValue(modelData.text)
                        }
                    }
                }
            }
        }
    }
}
