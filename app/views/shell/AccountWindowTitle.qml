import QtQuick
import LaSorel.Ui

// The signed-in account's name, centred in the window strip; it takes no pointer, so the strip stays draggable.
Row {
    id: title
    objectName: "accountWindowTitle"
    property var app
    readonly property string name: app ? app.accountTitle : ""
    visible: name !== ""
    enabled: false
    spacing: 6
    GlyphIcon {
        anchors.verticalCenter: parent.verticalCenter
        glyph: title.app && title.app.accountTitleChurch ? Glyphs.usersThree : Glyphs.user
        size: 14
        color: Theme.muted
    }
    Text {
        objectName: "accountWindowName"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, 360)
        textFormat: Text.PlainText
        text: title.name
        elide: Text.ElideRight
        font.pointSize: 13
        font.weight: Font.DemiBold
        color: Theme.text
        opacity: 0.85
    }
}
