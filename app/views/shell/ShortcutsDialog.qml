import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A list of keys and what they do, each passed through the interface translation: by default "Raccourcis clavier",
// the keys of the program; a page gives its own heading, lines and widths (the score editor's).
SorelDialog {
    id: dialog
    objectName: "shortcutsDialog"
    property var app
    modal: true
    anchors.centerIn: parent
    property string heading: "Raccourcis clavier"
    property real listWidth: 420
    property real keyWidth: 130
    // Keys in a bold monospaced face rather than the text's semi-bold one.
    property bool monospaceKeys: false
    title: app.tr(heading, app.textRevision)

    property var rows: [
        ["F5", "Démarrer ou arrêter la projection"],
        ["Ctrl+Entrée", "Afficher la sélection à l'écran"],
        ["F6", "Figer l'écran"],
        ["F7", "Fond seul (masquer le texte)"],
        ["F8", "Écran noir"],
        ["Ctrl+F", "Rechercher"],
        ["Ctrl+B", "Afficher ou masquer le panneau"],
        ["F11", "Plein écran"],
        ["Ctrl+= / Ctrl+-", "Agrandir / réduire le texte"],
        ["Ctrl+0", "Taille du texte normale"],
        ["Ctrl+,", "Paramètres"],
        ["Ctrl+Espace", "Lecture / pause de l'audio"],
        ["Ctrl+← / Ctrl+→", "Phrase précédente / suivante de l'audio"],
        ["↓ / → / Espace", "Élément suivant à l'écran (projection en cours)"],
        ["↑ / ←", "Élément précédent à l'écran (projection en cours)"],
        ["Maj+clic", "Sélectionner une plage (hors projection)"],
        ["Échap", "Annuler la sélection"],
        ["Alt+M", "Trouver ma souris"]
    ]

    ScrollView {
        objectName: "shortcutsList"
        width: dialog.listWidth
        height: Math.min(contentHeight, 420)
        Column {
            width: dialog.listWidth
            spacing: 6
            Repeater {
                model: dialog.rows
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    Text {
                        width: dialog.keyWidth
                        text: dialog.app.tr(modelData[0], dialog.app.textRevision)
                        textFormat: Text.PlainText
                        font.family: dialog.monospaceKeys ? "monospace" : Qt.application.font.family
                        font.weight: dialog.monospaceKeys ? Font.Bold : Font.DemiBold
                        wrapMode: Text.Wrap
                        color: Theme.text
                    }
                    Text {
                        width: dialog.listWidth - dialog.keyWidth - 8
                        text: dialog.app.tr(modelData[1], dialog.app.textRevision)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.text
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        PrimaryButton {
            objectName: "shortcutsClose"
            text: dialog.app.tr("Fermer", dialog.app.textRevision)
            onClicked: dialog.close()
        }
    }
}
