import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The band over the open book when the server offers a newer version; a zero-size box otherwise.
Rectangle {
    id: banner
    objectName: "serverBanner"
    property var page
    readonly property var shown: page.banner

    implicitHeight: shown.text ? row.implicitHeight + 20 : 0
    visible: !!shown.text
    color: Theme.accentSoft
    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 16; rightMargin: 12; topMargin: 10; bottomMargin: 10 }
        spacing: 12
        SorelIcon { name: "info_circle"; size: 20; color: Theme.accent }
        Text {
            objectName: "serverBannerText"
            Layout.fillWidth: true
            text: banner.shown.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.text
        }
        Button {
            objectName: "serverBannerButton"
            text: banner.shown.button || ""
            flat: banner.shown.action === "revert"
            highlighted: banner.shown.action === "update"
            onClicked: banner.page.runSongbookAction(banner.shown.action)
        }
    }
}
