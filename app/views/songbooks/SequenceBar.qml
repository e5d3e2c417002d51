import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The play order of the song as badges: dragged along the bar to reorder, removed by their cross, added from the
// blocks' menu or set from a pattern. Every change goes to the page's model, which stores it.
Rectangle {
    id: bar
    objectName: "sequenceBar"
    property var page
    property var app
    readonly property var items: page.sequence

    function tr(text, values) { return bar.app.tr(text, bar.app.textRevision, values || {}) }

    implicitHeight: 48
    radius: 12
    color: Theme.surface
    border.color: Theme.border

    RowLayout {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        spacing: 8
        Text {
            text: bar.page.hasSequence ? bar.tr("Séquence") : bar.tr("Ordre des blocs")
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: 600
            color: Theme.muted
            ToolTip.visible: labelHover.hovered
            ToolTip.text: bar.page.hasSequence
                ? bar.tr("Ordre de projection des blocs. Glissez une pastille pour la déplacer.")
                : bar.tr("Aucune séquence : les blocs sont projetés dans leur ordre. Ajoutez des blocs ou choisissez un modèle.")
            HoverHandler { id: labelHover }
        }
        Item {
            id: track
            objectName: "sequenceTrack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            opacity: bar.page.hasSequence ? 1 : 0.55
            Row {
                id: badges
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    id: repeater
                    model: bar.items
                    delegate: Row {
                        id: slot
                        objectName: "sequenceItem:" + index
                        required property var modelData
                        required property int index
                        spacing: 0
                        TagBadge {
                            id: badge
                            item: slot.modelData
                            // A drag starts on the press and drops where the badge is let go.
                            MouseArea {
                                id: dragArea
                                objectName: "sequenceDrag:" + slot.index
                                anchors.fill: parent
                                drag.target: ghost
                                drag.axis: Drag.XAxis
                                drag.threshold: 0
                                cursorShape: Qt.OpenHandCursor
                                onPressed: {
                                    const origin = badge.mapToItem(track, 0, 0)
                                    ghost.item = slot.modelData
                                    ghost.x = origin.x
                                    ghost.y = origin.y
                                    ghost.visible = true
                                }
                                onReleased: {
                                    ghost.visible = false
                                    const target = bar.dropPosition(ghost.x + ghost.width / 2)
                                    if (target !== slot.index)
                                        bar.page.moveSequenceItem(slot.index, target)
                                }
                                onCanceled: ghost.visible = false
                            }
                        }
                        ToolIconButton {
                            objectName: "sequenceRemove:" + slot.index
                            size: 22
                            iconSize: 14
                            glyph: Glyphs.clear
                            tooltip: bar.tr("Retirer")
                            onClicked: bar.page.removeSequenceItem(slot.index)
                        }
                    }
                }
            }
            TagBadge {
                id: ghost
                objectName: "sequenceGhost"
                visible: false
                opacity: 0.8
                z: 2
            }
        }
        ToolIconButton {
            id: addButton
            objectName: "sequenceAdd"
            glyph: Glyphs.arrowRight
            tooltip: bar.tr("Ajouter un bloc à la séquence")
            actionable: bar.page.blocks.length > 0
            onClicked: addMenu.opened ? addMenu.close() : addMenu.popup(addButton, 0, addButton.height)
        }
        ToolIconButton {
            id: patternButton
            objectName: "sequencePatterns"
            glyph: Glyphs.tray
            tooltip: bar.tr("Modèles de séquence")
            onClicked: patternMenu.opened ? patternMenu.close() : patternMenu.popup(patternButton, 0, patternButton.height)
        }
    }

    // The position a badge dropped with its centre at `x` (in the track) takes: that of the badge under it.
    function dropPosition(x) {
        let position = 0
        for (let i = 0; i < repeater.count; ++i) {
            const slot = repeater.itemAt(i)
            if (slot && x >= slot.x + badges.x)
                position = i
        }
        return position
    }

    SorelMenu {
        id: addMenu
        Repeater {
            model: bar.page.blocks
            SorelMenuItem {
                required property var modelData
                required property int index
                contentItem: RowLayout {
                    spacing: 8
                    TagBadge { item: modelData; compact: true }
                    Text {
                        Layout.maximumWidth: 240
                        text: modelData.line
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                    }
                }
                onTriggered: bar.page.appendBlock(index)
            }
        }
    }
    SorelMenu {
        id: patternMenu
        SorelMenuItem {
            text: bar.tr("Refrain après chaque strophe")
            onTriggered: bar.page.applySequenceTemplate("chorusAfterVerses")
        }
        SorelMenuItem {
            text: bar.tr("Blocs dans leur ordre")
            onTriggered: bar.page.applySequenceTemplate("blocksInOrder")
        }
        SorelMenuItem {
            text: bar.tr("Effacer la séquence")
            enabled: bar.page.hasSequence
            onTriggered: bar.page.applySequenceTemplate("clear")
        }
    }
}
