import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The media page: the sidebar of sections and the chosen section's panel (the web browser, the backgrounds,
// or an asynchronous view of the library around the images, videos or audios), with the import dialog, the
// background image file dialog and the removal dialog.
Item {
    id: view
    objectName: "mediaView"
    property var app
    property var model: null
    Component.onCompleted: {
        model = app.openPage("media")
        takeMenuAction()
    }
    function t(text) { return view.app.tr(text, view.app.textRevision) }

    function pickMediaFiles() { importDialog.open() }
    // "Des images ou des vidéos…" of the menu bar lands here.
    function takeMenuAction() {
        if (view.app.actions.takePageAction("mediatheque") === "importMedia")
            view.pickMediaFiles()
    }
    Connections {
        target: view.app.actions
        function onPageActionRequested() { view.takeMenuAction() }
    }
    function askRemoval(path) {
        removeDialog.path = path
        removeText.text = view.model.removalText(path)
        removeDialog.open()
    }

    SectionLayout {
        anchors.fill: parent
        visible: view.model !== null
        sidebar: MediaSidebar {
            anchors.fill: parent
            app: view.app
            model: view.model
            onImportAsked: view.pickMediaFiles()
        }
        Loader {
            objectName: "mediaPanel"
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: mediaMiniBar.top }
            active: view.model !== null
            sourceComponent: !view.model ? null
                           : view.model.section === "backgrounds" ? backgrounds
                           : view.model.section === "images" ? images
                           : view.model.section === "audios" ? audios
                           : view.model.section === "videos" ? videos
                           : browser
        }
        // The library audio player under the other panels; a tap shows the audio panel.
        LibraryAudioMiniBar {
            id: mediaMiniBar
            objectName: "mediaAudioMiniBar"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: view.model && view.model.section !== "audios" ? implicitHeight : 0
            visible: shown && height > 0
            app: view.app
            onOpened: view.model.showKind("audio")
        }
    }

    Component {
        id: backgrounds
        BackgroundsPanel {
            app: view.app
            model: view.model
            onImagesAsked: view.model.showKind("image")
            onVideosAsked: view.model.showKind("video")
            onImageFileAsked: imageFileDialog.open()
        }
    }
    Component {
        id: images
        ContentSourceView { app: view.app; kind: "image"; localLabel: "Mes images"; local: imagesLocal }
    }
    Component {
        id: imagesLocal
        AsyncView {
            hasValue: view.model.loaded
            loading: !view.model.loaded
            loadingView: Component { SkeletonGrid { tiles: 12; tileWidth: 200; aspectRatio: 16 / 9 } }
            delegate: Component {
                MediaGallery {
                    property var value
                    app: view.app
                    model: view.model
                    onImportAsked: view.pickMediaFiles()
                    onRemoveAsked: (path) => view.askRemoval(path)
                }
            }
        }
    }
    Component {
        id: audios
        ContentSourceView { app: view.app; kind: "audio"; localLabel: "Mes audios"; local: audiosLocal }
    }
    Component {
        id: audiosLocal
        AsyncView {
            hasValue: view.model.loaded
            loading: !view.model.loaded
            loadingView: Component { SkeletonList { rows: 8 } }
            delegate: Component {
                AudioPanel {
                    property var value
                    app: view.app
                    onImportAsked: view.pickMediaFiles()
                }
            }
        }
    }
    Component {
        id: videos
        ContentSourceView { app: view.app; kind: "video"; localLabel: "Mes vidéos"; local: videosLocal }
    }
    Component {
        id: videosLocal
        AsyncView {
            hasValue: view.model.loaded
            loading: !view.model.loaded
            loadingView: Component { SkeletonGrid { tiles: 12; tileWidth: 200; aspectRatio: 16 / 9 } }
            delegate: Component {
                VideoPanel {
                    property var value
                    app: view.app
                    formats: view.model.videoFormats
                    onImportAsked: view.pickMediaFiles()
                }
            }
        }
    }
    Component {
        id: browser
        BrowserPanel { app: view.app }
    }
    SorelFileDialog {
        id: importDialog
        objectName: "importDialog"
        title: view.t("Importer des images, des vidéos ou des audios")
        // Each section opens where its kind of file was last taken from (the pictures folder at first).
        kind: view.model && (view.model.section === "videos" || view.model.section === "audios") ? view.model.section
                                                                                                   : "images"
        folders: view.app.importFolders
        multiple: true
        nameFilters: view.model ? view.model.importFilters : []
        // The page may have gone while the dialog was open.
        onAccepted: if (view.model) view.model.importFiles(selectedFiles.map(file => file.toString()))
    }
    SorelFileDialog {
        id: imageFileDialog
        objectName: "imageFileDialog"
        title: view.t("Choisir l'image de fond")
        kind: "images"
        folders: view.app.importFolders
        nameFilters: view.model ? view.model.backgroundFilters : []
        onAccepted: if (view.model) view.model.chooseImageFile(selectedFile.toString())
    }
    SorelDialog {
        id: removeDialog
        objectName: "removeDialog"
        property string path
        title: view.t("Retirer de la médiathèque ?")
        ColumnLayout {
            anchors.fill: parent
            Label { id: removeText; wrapMode: Text.WordWrap; textFormat: Text.PlainText; Layout.maximumWidth: 380 }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { flat: true; text: view.t("Annuler"); onClicked: removeDialog.close() }
                PrimaryButton {
                    objectName: "removeYes"
                    text: view.t("Retirer")
                    onClicked: {
                        removeDialog.close()
                        if (view.model) view.model.remove(removeDialog.path)
                    }
                }
            }
        }
    }
}
