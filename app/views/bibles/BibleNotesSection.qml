import QtQuick
import LaSorel.Ui

// The Bible's notes cited by the shown verses, under the verses, with their links.
Column {
    id: section
    objectName: "bibleNotes"
    property var host
    visible: host.model.notes.length > 0
    spacing: 4
    Item { width: 1; height: 16 }
    Rectangle { width: parent.width; height: 1; color: Theme.border }
    Text {
        topPadding: 10
        text: section.host.app.tr("Notes", section.host.app.textRevision)
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.bold: true
        color: Theme.muted
    }
    Repeater {
        model: section.host.model.notes
        Rectangle {
            id: noteRow
            objectName: "note:" + modelData.number
            width: section.width
            implicitHeight: noteText.implicitHeight + 10
            radius: 6
            color: section.host.flashedNote === modelData.number && section.host.noteFlashT > 0
                   && section.host.noteFlashT < 1 ? section.host.mixed(Qt.rgba(0, 0, 0, 0), section.host.noteFlashT)
                                                   : "transparent"
            Component.onCompleted: section.host.noteRows[modelData.number] = noteRow
            Component.onDestruction: if (section.host.noteRows[modelData.number] === noteRow)
                                         delete section.host.noteRows[modelData.number]
            Text {
                id: noteText
                x: 4
                y: 5
                width: parent.width - 8
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                font.family: Theme.readingFamily
                font.pixelSize: 15 * section.host.model.fontScale
                lineHeight: 1.55
                color: Theme.text
                text: "<span style=\"color:" + Theme.accent + ";font-size:12px;font-weight:700\">note-"
                      + modelData.number + "&nbsp;&nbsp;</span>" + modelData.html
                onLinkActivated: (link) => section.host.model.openLink(link)
            }
        }
    }
}
