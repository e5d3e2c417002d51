import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Propriétés de la partition": the score's descriptive fields, each change written at once through the editor's
// controller (a burst of typing is one undo step). There is no cancel: closing keeps what was changed, which the
// editor can undo. The fields start with the document's values each time the dialog opens.
SorelDialog {
    id: dialog
    objectName: "propertiesDialog"
    property var app
    property QtObject controller
    property var values: ({})

    function tr(text) { return dialog.app ? dialog.app.tr(text, dialog.app.textRevision) : text }
    function openFor(controller) {
        dialog.controller = controller
        dialog.values = properties.values()
        fields.active = false
        fields.active = true
        dialog.open()
    }

    title: dialog.tr("Propriétés de la partition")

    readonly property ScoreProperties properties: ScoreProperties { controller: dialog.controller }

    component FieldLabel: Label {
        textFormat: Text.PlainText
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    component PropertyField: ColumnLayout {
        id: propertyField
        property string label
        property string field
        Layout.fillWidth: true
        spacing: 4
        FieldLabel { text: dialog.tr(propertyField.label) }
        TextField {
            objectName: "property:" + propertyField.field
            Layout.fillWidth: true
            Accessible.name: dialog.tr(propertyField.label)
            text: dialog.values[propertyField.field] || ""
            onTextEdited: dialog.properties.setText(propertyField.field, text)
        }
    }

    contentItem: ScrollView {
        implicitWidth: 480
        implicitHeight: Math.min(fields.implicitHeight, 560)
        contentWidth: 480
        clip: true
        // Made again at each opening, with the document's values.
        Loader {
            id: fields
            width: 480
            sourceComponent: ColumnLayout {
                width: 480
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    PropertyField { label: "Numéro"; field: "number"; Layout.fillWidth: false; Layout.preferredWidth: 100 }
                    PropertyField { label: "Titre"; field: "title" }
                }
                PropertyField { label: "Auteur, compositeur"; field: "author" }
                PropertyField { label: "Chorale"; field: "choir" }
                PropertyField { label: "Info du chant (verset, source…)"; field: "info" }
                PropertyField { label: "Bas de page (verset, dédicace…)"; field: "footer" }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ScoreChoiceField {
                        objectName: "property:language"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        app: dialog.app
                        label: "Langue"
                        value: dialog.values.language || ""
                        choices: dialog.app ? dialog.app.scoreDialogs().languages : []
                        onChosen: (value) => {
                            dialog.properties.setText("language", value)
                            dialog.values = dialog.properties.values()
                        }
                    }
                    ScoreChoiceField {
                        objectName: "property:hymnType"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        app: dialog.app
                        label: "Type de cantique"
                        value: dialog.values.hymnType || ""
                        choices: dialog.app ? dialog.app.scoreDialogs().hymnTypes : []
                        onChosen: (value) => {
                            dialog.properties.setText("hymnType", value)
                            dialog.values = dialog.properties.values()
                        }
                    }
                }
                ScoreThemesField {
                    Layout.fillWidth: true
                    app: dialog.app
                    themes: dialog.values.themes || []
                    suggestions: dialog.app ? dialog.app.scoreDialogs().knownThemes() : []
                    onEdited: (themes) => dialog.properties.setThemes(themes)
                }
                ScoreSongLinkField {
                    Layout.fillWidth: true
                    app: dialog.app
                    songbook: dialog.values.songbook || ""
                    songGuid: dialog.values.songGuid || ""
                    onChange: (songbook, songGuid) => dialog.properties.setSongLink(songbook, songGuid)
                }
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        PrimaryButton {
            objectName: "propertiesClose"
            text: dialog.tr("Fermer")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.close()
        }
    }
}
