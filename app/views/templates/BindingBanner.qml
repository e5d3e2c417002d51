import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// What fills the chosen element: a badge and a line of description, in the accent colour when the element is
// linked to what is projected (a logical name or the audio).
Rectangle {
    id: banner
    objectName: "bindingBanner"
    property var info: ({})
    visible: !!info.shown
    radius: 10
    implicitHeight: row.implicitHeight + 16
    color: info.accent ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10) : Theme.surface
    border.color: info.accent ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.40) : Theme.border
    RowLayout {
        id: row
        anchors { fill: parent; margins: 8 }
        spacing: 8
        GlyphIcon {
            glyph: banner.info.kind === "freeImage" ? Glyphs.image
                 : banner.info.kind === "audio" ? Glyphs.musicNotes
                 : banner.info.kind === "function" ? Glyphs.calendar
                 : banner.info.kind === "linked" ? Glyphs.arrowRight
                 : banner.info.kind === "shape" ? Glyphs.paintBucket : Glyphs.textSize
            size: 16
            color: banner.info.accent ? Theme.accent : Theme.muted
        }
        Text {
            objectName: "bindingBadge"
            text: banner.info.badge || ""
            font.pixelSize: 12
            font.bold: true
            color: banner.info.accent ? Theme.accent : Theme.text
        }
        Text {
            objectName: "bindingDescription"
            Layout.fillWidth: true
            text: banner.info.description || ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.muted
        }
    }
}
