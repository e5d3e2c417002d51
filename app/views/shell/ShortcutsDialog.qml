import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// "Raccourcis clavier": the keys of the program and what they do.
SorelDialog {
    id: dialog
    objectName: "shortcutsDialog"
    property var app
    modal: true
    anchors.centerIn: parent
    title: app.tr("Raccourcis clavier", app.textRevision)

    readonly property var rows: [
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
        width: 420
        height: Math.min(contentHeight, 420)
        Column {
            width: 420
            spacing: 6
            Repeater {
                model: dialog.rows
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    Text {
                        width: 130
                        text: dialog.app.tr(modelData[0], dialog.app.textRevision)
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Text {
                        width: 282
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
            text: dialog.app.tr("Fermer", dialog.app.textRevision)
            onClicked: dialog.close()
        }
    }
}
