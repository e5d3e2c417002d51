import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// How long texts of one layer are cut into slides: sermons by sentences, songs by lines, passages by verses.
// The counts are projection settings shared by every output; only "Forcer" belongs to this output.
RowLayout {
    id: split
    property var model
    property var dialog
    property string layerName
    // The output's own choice for "Forcer", or undefined.
    property var fixedLines
    readonly property var s: model ? model.splitting : ({})
    spacing: 8
    implicitHeight: 36

    Text { visible: split.layerName === "citations" || split.layerName === "cantiques" || split.layerName === "bible"; text: split.dialog.tr("Découpage"); color: Theme.muted; font.pixelSize: 11 }

    // Sermons.
    CompactChoice {
        objectName: "sermonSplit"
        visible: split.layerName === "citations"
        labels: [split.dialog.tr("Paragraphe entier"), split.dialog.tr("Par phrases")]
        index: split.s.sermonSentences > 0 ? 1 : 0
        onChosen: (i) => split.model.setSermonSplit(i === 1)
    }
    CountField {
        objectName: "sentencesField"
        visible: split.layerName === "citations" && split.s.sermonSentences > 0
        label: split.dialog.tr("phrases")
        value: split.s.sermonSentences || 0
        onSubmitted: (text) => split.model.submitSermonSentences(text)
    }
    SorelCheckBox {
        objectName: "guidedReading"
        visible: split.layerName === "citations"
        text: split.dialog.tr("Projeter la lecture guidée")
        font.pixelSize: 12
        checked: !!split.s.projectGuidedReading
        onClicked: split.model.setGuidedReading(checked)
        ToolTip.visible: hovered
        ToolTip.text: split.dialog.tr("Pendant la lecture guidée (ou l'audio), le morceau lu est envoyé tout seul au deuxième écran.")
    }

    // Songs.
    CompactChoice {
        objectName: "songSplit"
        visible: split.layerName === "cantiques"
        labels: [split.dialog.tr("Strophe entière"), split.dialog.tr("Par lignes")]
        index: split.s.songSentences !== 0 ? 1 : 0
        onChosen: (i) => split.model.setSongSplit(i === 1)
    }
    CountField {
        objectName: "linesField"
        visible: split.layerName === "cantiques" && split.s.songSentences > 0
        label: split.dialog.tr("lignes")
        value: split.s.songSentences || 0
        onSubmitted: (text) => split.model.submitSongSentences(text)
    }
    SorelCheckBox {
        objectName: "forceLines"
        visible: split.layerName === "cantiques" && split.s.songSentences > 0
        text: split.dialog.tr("Forcer {n}", { n: split.s.songSentences })
        font.pixelSize: 12
        checked: split.fixedLines !== undefined && split.fixedLines !== null ? split.fixedLines : !!split.s.songLines
        onClicked: split.model.setFixedLines(split.layerName, checked)
        ToolTip.visible: hovered
        ToolTip.text: split.dialog.tr("Exactement {n} ligne(s) à l'écran : chaque ligne du recueil reste sur une seule ligne, sans changer la taille ni le style (réduite seulement si une ligne ne tient pas en largeur).", { n: split.s.songSentences })
                      + split.dialog.tr(" Propre à cet écran.")
    }

    // Bible passages.
    CountField {
        objectName: "versesField"
        visible: split.layerName === "bible"
        label: split.dialog.tr("versets")
        value: split.s.maxVerses || 1
        onSubmitted: (text) => split.model.submitMaxVerses(text)
    }
    SorelCheckBox {
        objectName: "verseNumbers"
        visible: split.layerName === "bible"
        text: split.dialog.tr("Numéros")
        font.pixelSize: 12
        checked: !!split.s.verseNumbers
        onClicked: split.model.setVerseNumbers(checked)
    }
    Item { Layout.fillWidth: true }
}
