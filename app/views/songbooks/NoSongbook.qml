import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The content area while the category has no book open: what to do, and the three ways to get a book.
Item {
    id: none
    objectName: "noSongbook"
    property var page
    property var app

    function tr(text) { return none.app.tr(text, none.app.textRevision) }

    Column {
        anchors.centerIn: parent
        width: Math.min(none.width - 64, 560)
        spacing: 16
        EmptyState {
            width: parent.width
            title: none.tr("Aucun recueil de cantiques")
            message: none.tr("Créez un recueil, installez-en un du serveur, ou importez des chants (VideoPsalm, OpenLyrics, OpenSong, ChordPro, SongBeamer, CCLI, texte, EasySlides, ZionWorx, OpenLP).")
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            PrimaryButton {
                objectName: "noSongbook:newSongbook"
                text: "+ " + none.tr("Nouveau recueil")
                onClicked: none.page.runSongbookAction("newSongbook")
            }
            Button {
                objectName: "noSongbook:serverSongbooks"
                text: none.tr("Recueils du serveur")
                onClicked: none.page.runSongbookAction("serverSongbooks")
            }
            Button {
                objectName: "noSongbook:importSongs"
                text: none.tr("Importer des chants")
                onClicked: none.page.runSongbookAction("importSongs")
            }
        }
    }
}
