import QtQuick
import QtQuick.Controls
import LaSorel

// The default sheet: one white sheet 900 x zoom wide, centred, with the systems one under the other. A list over the
// sheet's rows, so only the blocks near the view exist and a row is touched only when its system's view key moves;
// the sheet header opens it, the footer and the entry help close it. A tap that nothing inside takes calls
// `background`.
Item {
    id: root

    property ScoreSheet sheet
    // The page's `_background`; without one the sheet clears the chosen cell and takes the focus.
    property var backgroundHandler: null
    readonly property real zoom: sheet ? sheet.zoom : 1
    readonly property var margins: sheet ? sheet.margins : ({})
    readonly property real sheetWidth: 900 * zoom
    readonly property real innerWidth: sheetWidth - (margins.left || 0) - (margins.right || 0)
    readonly property real sheetX: Math.max(0, (list.width - sheetWidth) / 2)
    readonly property ListView list: list

    function background() {
        if (backgroundHandler) {
            backgroundHandler()
            return
        }
        sheet.clearChosenCell()
        root.forceActiveFocus()
    }
    // Brings a system's block into view by its index.
    function showSystem(system) { list.positionViewAtIndex(system, ListView.Contain) }
    // The list row that holds a system's block.
    function blockOf(system) { return system }

    focus: true

    ListView {
        id: list
        objectName: "verticalSheet"
        anchors.fill: parent
        model: root.sheet ? root.sheet.rows : null
        topMargin: 16
        bottomMargin: 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        TapHandler { onTapped: root.background() }

        header: Rectangle {
            x: root.sheetX
            width: root.sheetWidth
            height: (root.margins.top || 0) + sheetHeader.height
            color: "white"
            SolfaSheetHeader {
                id: sheetHeader
                objectName: "sheetHeader"
                x: root.margins.left || 0
                y: root.margins.top || 0
                width: root.innerWidth
                header: root.sheet ? root.sheet.header : ({})
                zoom: root.zoom
            }
        }
        delegate: Rectangle {
            id: row
            required property int system
            required property int viewKey
            required property var playing
            x: root.sheetX
            width: root.sheetWidth
            height: block.height
            color: "white"
            SystemBlock {
                id: block
                x: root.margins.left || 0
                width: root.innerWidth
                sheet: root.sheet
                system: row.system
                viewKey: row.viewKey
                playing: row.playing
                zoom: root.zoom
            }
        }
        footer: Rectangle {
            x: root.sheetX
            width: root.sheetWidth
            height: closing.height + (root.margins.bottom || 0)
            color: "white"
            Column {
                id: closing
                x: root.margins.left || 0
                width: root.innerWidth
                SheetFooter {
                    width: parent.width
                    footer: root.sheet ? root.sheet.footer : ""
                    shown: root.sheet ? root.sheet.hasFooter : false
                    zoom: root.zoom
                }
                Item { width: 1; height: 22 * root.zoom }
                Text {
                    width: parent.width
                    text: root.sheet ? root.sheet.helpText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FF9AA3B2"
                    // 10.5 in whole pixels, not scaled by the zoom.
                    font.pixelSize: 11
                    lineHeight: 1.5
                }
            }
        }
    }
}
