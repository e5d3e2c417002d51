import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The scores linked to the song, under its text: the count, "Lier une partition…", and one chip per score that
// opens it, with a cross that removes the link at once.
ColumnLayout {
    id: section
    objectName: "linkedScoresSection"
    property var app
    property var links
    signal linkRequested()

    function tr(text, values) { return section.app.tr(text, section.app.textRevision, values || {}) }

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        GlyphIcon {
            glyph: Glyphs.musicNotes
            size: 18
        }
        Text {
            objectName: "linkedScoresHeader"
            Layout.fillWidth: true
            text: section.links ? section.links.header : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: 600
        }
        Button {
            objectName: "linkScoresButton"
            flat: true
            text: section.tr("Lier une partition…")
            enabled: section.links !== null && section.links.canLink
            focusPolicy: Qt.NoFocus
            onClicked: section.linkRequested()
        }
    }

    Flow {
        Layout.fillWidth: true
        visible: section.links !== null && section.links.count > 0
        spacing: 8
        Repeater {
            model: section.links ? section.links.rows : []
            Rectangle {
                id: chip
                objectName: "linkedScoreChip:" + modelData.id
                width: Math.min(chipRow.implicitWidth + 16, section.width)
                height: 32
                radius: 16
                color: chipArea.containsMouse ? Theme.accentSoft : Theme.surface
                border.color: Theme.border
                RowLayout {
                    id: chipRow
                    anchors { fill: parent; leftMargin: 10; rightMargin: 6 }
                    spacing: 6
                    GlyphIcon {
                        glyph: Glyphs.musicNotes
                        size: 15
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.maximumWidth: section.width - 80
                        text: modelData.title + "  ·  " + modelData.detail
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                    ToolIconButton {
                        objectName: "removeScoreLink:" + modelData.id
                        glyph: Glyphs.clear
                        tooltip: section.tr("Retirer le lien")
                        size: 22
                        iconSize: 13
                        onClicked: section.links.unlink(modelData.id)
                    }
                }
                MouseArea {
                    id: chipArea
                    anchors { fill: parent; rightMargin: 28 }
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.links.open(modelData.id)
                    PlainToolTip {
                        visible: chipArea.containsMouse
                        delay: 400
                        text: section.tr("Ouvrir la partition")
                    }
                }
            }
        }
    }
}
