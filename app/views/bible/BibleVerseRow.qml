import QtQuick
import LaSorel.Ui

// One verse of the chapter pane: its number and text with highlight, selection and note marks, framed while it
// is projected and pulsing while flashed. A click projects and selects it (a press while projection is live),
// a right click opens the verse menu.
Rectangle {
    id: row
    property var host
    property var verse
    readonly property int number: verse.number
    objectName: "verse:" + number
    readonly property color base: verse.projected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                                  : "transparent"
    implicitHeight: text.implicitHeight + 10
    radius: 6
    color: flashAnimationRunning && host.model.selectedVerse === number ? host.mixed(base, host.flashT) : base
    readonly property bool flashAnimationRunning: host.flashT > 0 && host.flashT < 1

    Component.onCompleted: host.rows[number] = row
    Component.onDestruction: if (host.rows[number] === row) delete host.rows[number]

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => {
            host.forceActiveFocus()
            if (mouse.button === Qt.RightButton)
                host.openVerseMenu(row.number, row, mouse.x, mouse.y)
            else if (host.model.live)
                host.model.tapVerse(row.number, true, false)
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && !host.model.live)
                host.model.tapVerse(row.number, false, (mouse.modifiers & Qt.ShiftModifier) !== 0)
        }
    }
    Text {
        id: text
        objectName: "verseText"
        x: 4
        y: 5
        width: parent.width - 8
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font.family: Theme.readingFamily
        font.pixelSize: 18.5 * host.model.fontScale
        lineHeight: 1.7
        color: Theme.text
        text: "<span style=\"color:" + Theme.accent + ";font-size:12px;font-weight:700\">" + row.number
              + "</span> " + row.verse.html
        onLinkActivated: (link) => host.model.openLink(link)
        HoverHandler { cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
