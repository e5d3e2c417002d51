import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Image" or "Vidéo": how the picture fills its box and, for a video, its file, its loop or single play (which
// exclude each other), its sound and the button that replaces it.
PropertySection {
    id: section
    readonly property var model: panel.model
    readonly property bool video: model.kind === "video"

    objectName: "section:media"
    title: panel.t(video ? "Vidéo" : "Image")
    fit: "media"

    Text {
        objectName: "videoName"
        Layout.fillWidth: true
        visible: section.video
        text: section.model.mediaName
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.pixelSize: 13
        color: Theme.text
    }
    PropertySwitch { panel: section.panel; key: "cover"; label: "Remplir la zone"; subtitle: "Rogner plutôt que laisser des bandes" }
    PropertySwitch { panel: section.panel; key: "videoLoop"; label: "Lire en boucle"; visible: section.video }
    PropertySwitch {
        panel: section.panel
        key: "videoHideAtEnd"
        label: "Entrée vidéo (une fois, puis masquée)"
        subtitle: "Transition d'ouverture : la vidéo disparaît à la fin"
        visible: section.video
    }
    PropertySwitch { panel: section.panel; key: "videoMuted"; label: "Son coupé"; visible: section.video }
    PanelButton {
        objectName: "replaceVideo"
        visible: section.video
        glyph: "\ue4da"
        text: section.panel.t("Changer la vidéo…")
        onClicked: section.model.replaceVideo()
    }
}
