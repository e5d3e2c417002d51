import QtQuick
import LaSorel.Ui

// A thin bar across the top of a reading view that recalls the document's title once the text has scrolled
// past its heading. Its title is built only while it shows; it never takes the pointer and is left out of the
// accessibility tree.
Item {
    id: bar
    objectName: "titleRecallBar"
    // The scrollable of the reading view (a Flickable or ListView), or null.
    property Item scrollable: null
    property real threshold: 90
    // Builds the title, for example a RecallText.
    property Component title: null

    readonly property bool shown: ReadingTools.titleRecallVisible(scrollable ? 1 : 0,
        scrollable ? scrollable.contentY - scrollable.originY : 0, threshold)

    height: 34
    enabled: false
    Accessible.ignored: true

    Rectangle {
        objectName: "titleRecallStrip"
        width: parent.width
        height: parent.height
        color: Theme.panel
        y: bar.shown ? 0 : -height / 4
        opacity: bar.shown ? 1 : 0
        visible: opacity > 0
        Behavior on y { enabled: Theme.animationsEnabled; NumberAnimation { duration: 180 } }
        Behavior on opacity { enabled: Theme.animationsEnabled; NumberAnimation { duration: 180 } }

        Loader {
            objectName: "titleRecallContent"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            active: bar.shown
            sourceComponent: bar.title
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }
}
