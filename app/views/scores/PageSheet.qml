import QtQuick
import QtQuick.Controls
import LaSorel

// The systems on A4 pages as they will print: one row per page, its systems shared out by the core from heights
// alone. Each page is 794 x zoom wide and at least 1123 x zoom high, padded by the score margins; the first page
// opens with the sheet header, the last closes with the footer, every page ends with its number.
Item {
    id: root

    property ScoreSheet sheet
    property var backgroundHandler: null
    readonly property real zoom: sheet ? sheet.zoom : 1
    readonly property var margins: sheet ? sheet.margins : ({})
    readonly property real pageWidth: 794 * zoom
    readonly property real innerWidth: pageWidth - (margins.left || 0) - (margins.right || 0)
    readonly property ListView list: list

    function background() {
        if (backgroundHandler) {
            backgroundHandler()
            return
        }
        sheet.clearChosenCell()
        root.forceActiveFocus()
    }
    function showSystem(system) { list.positionViewAtIndex(sheet.pages.pageOf(system), ListView.Contain) }
    // The list row that holds a system's block: its page.
    function blockOf(system) { return sheet.pages.pageOf(system) }

    focus: true

    ListView {
        id: list
        objectName: "pageSheet"
        anchors.fill: parent
        model: root.sheet ? root.sheet.pages : null
        spacing: 24
        topMargin: 16
        bottomMargin: 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        TapHandler { onTapped: root.background() }

        delegate: Rectangle {
            id: page
            required property int number
            required property int first
            required property int systemCount
            readonly property bool last: number === (root.sheet ? root.sheet.pageCount : 1)
            objectName: "page" + number
            x: Math.max(0, (list.width - width) / 2)
            width: root.pageWidth
            height: Math.max(1123 * root.zoom, content.height + (root.margins.top || 0) + (root.margins.bottom || 0))
            color: "white"
            border.color: "#1A000000"

            Column {
                id: content
                x: root.margins.left || 0
                y: root.margins.top || 0
                width: root.innerWidth

                SolfaSheetHeader {
                    objectName: "sheetHeader"
                    visible: page.number === 1
                    width: parent.width
                    header: root.sheet ? root.sheet.header : ({})
                    zoom: root.zoom
                }
                Repeater {
                    model: ScoreSheetRange {
                        sourceModel: root.sheet ? root.sheet.rows : null
                        first: page.first
                        count: page.systemCount
                    }
                    delegate: SystemBlock {
                        required system
                        required viewKey
                        required playing
                        width: content.width
                        sheet: root.sheet
                        zoom: root.zoom
                    }
                }
                SheetFooter {
                    width: parent.width
                    footer: root.sheet ? root.sheet.footer : ""
                    shown: page.last && root.sheet && root.sheet.hasFooter
                    zoom: root.zoom
                }
                Text {
                    objectName: "pageNumber"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: page.number + " / " + (root.sheet ? root.sheet.pageCount : 1)
                    color: "#FF9AA3B2"
                    font.pixelSize: Math.max(1, Math.round(10 * root.zoom))
                }
            }
        }
    }
}
