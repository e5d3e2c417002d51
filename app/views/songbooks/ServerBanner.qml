import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A newer server version of the open book: update at once, or, for a book modified here, replace the changes
// after a confirmation. Nothing to show: a zero-size box.
Rectangle {
    id: banner
    objectName: "serverBanner"
    property var app
    property var songbooks
    readonly property var manage: songbooks ? songbooks.manage : null
    readonly property bool shown: !!manage && manage.bannerText !== ""

    implicitHeight: shown ? row.implicitHeight + 16 : 0
    visible: shown
    color: Theme.accentSoft

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        GlyphIcon { glyph: Glyphs.warning; color: Theme.accent }
        Text {
            Layout.fillWidth: true
            text: banner.shown ? banner.manage.bannerText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Button {
            objectName: "serverBannerAction"
            flat: banner.shown && banner.manage.bannerModified
            text: banner.app.tr(banner.shown && banner.manage.bannerModified ? "Remplacer mes modifications" : "Mettre à jour",
                                banner.app.textRevision)
            onClicked: banner.manage.bannerModified
                ? banner.songbooks.confirmThen(banner.manage.revertConfirmation(), () => banner.manage.revert())
                : banner.manage.update()
        }
    }
}
