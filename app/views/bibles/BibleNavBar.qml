import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The strip under the chapter: previous and next chapter across books, and the chapter picker between them.
Rectangle {
    id: bar
    objectName: "bibleNavBar"
    property var app
    property var model
    readonly property bool compact: width < 420
    height: 56
    color: Theme.panel
    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }

    Rectangle {
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        height: 40
        width: pill.width + 8
        radius: 20
        color: Theme.surface
        border.color: Theme.border
        Row {
            id: pill
            anchors.centerIn: parent
            spacing: 2
            ToolIconButton {
                objectName: "previousChapter"
                anchors.verticalCenter: parent.verticalCenter
                glyph: "\ue138"
                size: 34
                actionable: !bar.model.atFirstChapter
                tooltip: bar.app.tr("Chapitre précédent", bar.app.textRevision)
                onClicked: bar.model.step(-1)
            }
            Rectangle { width: 1; height: 22; anchors.verticalCenter: parent.verticalCenter; color: Theme.border }
            AbstractButton {
                id: pickerButton
                objectName: "chapterPicker"
                anchors.verticalCenter: parent.verticalCenter
                height: 34
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: bar.app.tr("Choisir le chapitre", bar.app.textRevision)
                Accessible.name: ToolTip.text
                contentItem: Row {
                    spacing: 4
                    leftPadding: 10
                    rightPadding: 8
                    Text {
                        objectName: "chapterPickerLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 200)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        color: Theme.text
                        text: bar.compact ? bar.model.compactPickerLabel : bar.model.pickerLabel
                    }
                    GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: "\ue136"; size: 12 }
                }
                onClicked: picker.opened ? picker.close() : picker.open()
            }
            Rectangle { width: 1; height: 22; anchors.verticalCenter: parent.verticalCenter; color: Theme.border }
            ToolIconButton {
                objectName: "nextChapter"
                anchors.verticalCenter: parent.verticalCenter
                glyph: "\ue13a"
                size: 34
                actionable: !bar.model.atLastChapter
                tooltip: bar.app.tr("Chapitre suivant", bar.app.textRevision)
                onClicked: bar.model.step(1)
            }
        }
    }

    // The drop-down grid of the open book's chapters.
    Popup {
        id: picker
        objectName: "chapterPickerMenu"
        parent: pickerButton
        y: -height - 8
        width: Math.min(360, bar.width - 24)
        height: Math.min(340, grid.height + 24)
        padding: 12
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.border }
        Flickable {
            anchors.fill: parent
            contentHeight: grid.height
            clip: true
            Column {
                id: grid
                width: parent.width
                spacing: 8
                Text {
                    objectName: "chapterPickerHeader"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.muted
                    text: bar.model.pickerHeader
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: bar.model.chapters
                        AbstractButton {
                            id: cell
                            objectName: "chapterCell:" + modelData
                            readonly property bool open: modelData === bar.model.chapter
                            width: 40
                            height: 34
                            background: Rectangle {
                                radius: 8
                                color: cell.open ? Theme.accent : Theme.panel
                                border.color: cell.open ? Theme.accent : Theme.border
                                Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
                            }
                            contentItem: Text {
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                                font.weight: Font.DemiBold
                                color: cell.open ? Theme.panel : Theme.text
                                text: modelData
                            }
                            onClicked: {
                                picker.close()
                                bar.model.selectChapter(modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
