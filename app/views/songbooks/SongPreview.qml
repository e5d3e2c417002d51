import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The song in play order: the title line, then one box per block; the block holding the projected slide is
// tinted. A press on a block projects the slide under the pointer.
ListView {
    id: preview
    objectName: "songPreview"
    property var page
    property var app
    readonly property color tint: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
    readonly property color mark: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)

    clip: true
    spacing: 20
    topMargin: 4
    bottomMargin: 32
    leftMargin: 28
    model: page.previewBlocks
    header: Text {
        width: Math.min(700, preview.width - 28)
        bottomPadding: 16
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font.family: "Literata"
        font.pixelSize: 26
        font.weight: 500
        color: Theme.text
        text: (preview.page.songNumber !== "" ? "<span style=\"color:" + Theme.accent + "; font-weight:700\">"
               + preview.page.songNumber + "&nbsp;&nbsp;</span>" : "")
              + (preview.page.songTitle !== "" ? preview.page.songTitle
                 : preview.app.tr("(sans titre)", preview.app.textRevision)).replace(/&/g, "&amp;").replace(/</g, "&lt;")
    }
    delegate: Rectangle {
        id: block
        objectName: "previewBlock:" + modelData.pos
        readonly property bool shown: modelData.shown
        width: Math.min(700, preview.width - 28)
        height: lyrics.implicitHeight + 12
        radius: 8
        color: shown && !modelData.highlight ? preview.tint : "transparent"
        Text {
            id: lyrics
            x: modelData.chorus ? 44 : 12
            y: 6
            width: block.width - x - 8
            wrapMode: Text.Wrap
            textFormat: Text.RichText
            lineHeight: 1.65
            font.family: Theme.readingFamily
            font.pixelSize: 18
            color: Theme.text
            text: modelData.highlight
                ? preview.page.highlightedText(modelData.pos, modelData.highlight.start, modelData.highlight.end, preview.mark)
                : MarkupChoices.richText(modelData.text, 18)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        PressTap {
            anchors.fill: parent
            onTapped: (globalPosition) => {
                const point = lyrics.mapFromGlobal(globalPosition.x, globalPosition.y)
                const inside = point.y >= 0 && point.y <= lyrics.height
                const slide = preview.page.slideAt(modelData.pos, inside ? lyrics.positionAt(point.x, point.y) : -1)
                if (slide >= 0)
                    preview.page.project(slide, true)
            }
        }
    }
}
