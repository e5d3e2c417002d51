import QtQuick
import LaSorel.Ui

// The verses found by a word search, in place of the chapter; a tap opens the verse.
Item {
    id: hitList
    objectName: "bibleHits"
    property var app
    property var model

    EmptyState {
        anchors.fill: parent
        visible: hitList.model.hits.length === 0
        glyph: Glyphs.search
        title: hitList.app.tr("Aucun verset", hitList.app.textRevision)
        message: hitList.model.noHitText
    }
    ListView {
        id: list
        anchors { fill: parent; leftMargin: 24; rightMargin: 24 }
        visible: hitList.model.hits.length > 0
        clip: true
        model: hitList.model.hits
        header: Text {
            width: list.width
            bottomPadding: 10
            textFormat: Text.PlainText
            color: Theme.muted
            text: hitList.model.hitSummary
        }
        delegate: Rectangle {
            objectName: "hit:" + index
            width: list.width
            implicitHeight: hitColumn.implicitHeight + 16
            radius: 8
            color: hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
            HoverHandler { id: hover }
            TapHandler { onTapped: hitList.model.openHit(index) }
            Column {
                id: hitColumn
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: Theme.accent
                    text: modelData.reference
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    color: Theme.text
                    text: modelData.snippet
                }
            }
        }
    }
}
