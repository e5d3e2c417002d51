import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The themes of a score: an input with type-ahead suggestions (Enter or a suggestion adds; a theme already there,
// case and accents aside, is not added again) and one removable chip per theme. The field keeps its own list from
// its creation on; `edited` hands the owner each new list.
ColumnLayout {
    id: field
    objectName: "scoreThemesField"
    property var app
    property var themes: []
    property var suggestions: []
    signal edited(var themes)

    // Made once: a later change of `themes` by the owner is not taken over.
    property var model: null
    readonly property var offered: model ? (model.themes, model.suggestionsFor(input.text)) : []
    function tr(text) { return field.app ? field.app.tr(text, field.app.textRevision) : text }
    function add(text) {
        field.model.add(text)
        input.clear()
        input.forceActiveFocus()
    }

    Component.onCompleted: {
        if (!field.app)
            return
        field.model = field.app.scoreDialogs().newThemes(field.themes, field.suggestions, field)
        field.model.changed.connect(list => field.edited(list))
    }

    spacing: 4
    Label {
        text: field.tr("Thèmes")
        textFormat: Text.PlainText
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    TextField {
        id: input
        objectName: "themesInput"
        Layout.fillWidth: true
        leftPadding: 34
        placeholderText: field.tr("Ajouter un thème (Entrée)…")
        Accessible.name: field.tr("Thèmes")
        selectByMouse: true
        onAccepted: field.add(text)
        GlyphIcon {
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            glyph: Glyphs.bookmark
            size: 16
            color: Theme.muted
        }
    }
    Popup {
        id: popup
        objectName: "themesSuggestions"
        y: input.y + input.height + 2
        width: input.width
        padding: 2
        visible: input.activeFocus && field.offered.length > 0
        closePolicy: Popup.NoAutoClose
        ListView {
            id: suggestionList
            implicitHeight: Math.min(contentHeight, 200)
            width: parent.width
            clip: true
            model: field.offered
            delegate: ItemDelegate {
                required property string modelData
                required property int index
                objectName: "themeSuggestion:" + modelData
                width: ListView.view.width
                focusPolicy: Qt.NoFocus
                contentItem: Text {
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.text
                    elide: Text.ElideRight
                }
                onClicked: field.add(modelData)
            }
        }
    }
    Flow {
        objectName: "themeChips"
        Layout.fillWidth: true
        Layout.topMargin: 2
        visible: field.model && field.model.themes.length > 0
        spacing: 6
        Repeater {
            model: field.model ? field.model.themes : []
            delegate: Rectangle {
                required property string modelData
                objectName: "themeChip:" + modelData
                width: chipRow.implicitWidth + 14
                height: 28
                radius: 14
                color: "transparent"
                border.color: Theme.border
                Row {
                    id: chipRow
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pointSize: 12
                    }
                    ToolIconButton {
                        objectName: "removeTheme:" + modelData
                        anchors.verticalCenter: parent.verticalCenter
                        size: 22
                        iconSize: 12
                        glyph: Glyphs.clear
                        tooltip: field.tr("Retirer")
                        onClicked: field.model.remove(modelData)
                    }
                }
            }
        }
    }
}
