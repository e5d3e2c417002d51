import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The tiles of the folder shown, group by group, in rows as wide as the page allows; rows are built as they
// scroll into view.
ListView {
    id: grid
    objectName: "announcementsGrid"
    property var app
    property var page
    signal menuAsked(string id, var item, real x, real y)

    readonly property int columns: page.columns(width)
    readonly property real tileWidth: page.tileWidth
    // One entry per header and per row of tiles: {header, label, outside} or {tiles, last}, then a gap per group.
    readonly property var lines: {
        const out = []
        for (const group of page.groups) {
            if (group.headed)
                out.push({ kind: "header", label: group.label, outside: group.outside })
            for (let i = 0; i < group.tiles.length; i += columns)
                out.push({ kind: "tiles", tiles: group.tiles.slice(i, i + columns),
                           last: i + columns >= group.tiles.length })
            out.push({ kind: "gap" })
        }
        return out
    }

    clip: true
    leftMargin: 20
    rightMargin: 20
    topMargin: 16
    bottomMargin: 32
    model: lines
    delegate: Loader {
        required property var modelData
        width: ListView.view.width - 40
        sourceComponent: modelData.kind === "header" ? headerLine : modelData.kind === "tiles" ? tilesLine : gapLine
        property var line: modelData
    }
    Component {
        id: gapLine
        Item { height: 22 }
    }
    Component {
        id: headerLine
        Row {
            height: 28
            spacing: 6
            GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: line.outside ? "\ue4aa" : Glyphs.folder; size: 14; color: Theme.muted }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.muted
                textFormat: Text.PlainText
                text: line.label
            }
        }
    }
    Component {
        id: tilesLine
        Item {
            height: tilesRow.height + (line.last ? 0 : 14)
            Row {
                id: tilesRow
                spacing: 14
                Repeater {
                    model: line.tiles
                    AnnouncementTile {
                        id: tileItem
                        width: grid.tileWidth
                        app: grid.app
                        entry: modelData
                        thumbnails: grid.page.thumbnails
                        onTapped: grid.page.tap(modelData.id)
                        onMenuAsked: (x, y) => grid.menuAsked(modelData.id, tileItem, x, y)
                    }
                }
            }
        }
    }
}
