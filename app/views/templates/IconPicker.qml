import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Choisir une icône": the icon catalogue in its groups, filtered by a search on the icon names, the `selected`
// one highlighted. A tile's click gives its name to the caller; "Annuler", Escape or a click outside give nothing.
SorelDialog {
    id: dialog
    objectName: "iconPicker"
    property var app
    property var model
    property string selected: ""
    property string query: ""
    property var done: null
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision) }

    // `answer` receives the chosen name; it is not called when the dialog closes without a choice.
    function pick(selectedName, answer) {
        selected = selectedName || ""
        query = ""
        search.text = ""
        done = answer
        open()
        search.forceActiveFocus()
    }
    function choose(name) {
        const d = done
        done = null
        close()
        if (d) d(name)
    }
    onClosed: done = null

    title: t("Choisir une icône")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Item {
      implicitWidth: 560
      implicitHeight: 480
      ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RoundSearchField {
            id: search
            objectName: "iconSearch"
            Layout.fillWidth: true
            implicitHeight: 38
            topPadding: 8
            bottomPadding: 8
            placeholderText: dialog.t("Rechercher (heart, music, calendar…)")
            onTextChanged: dialog.query = text
        }
        ListView {
            id: groups
            objectName: "iconGroups"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            model: dialog.visible && dialog.model ? dialog.model.iconChoices(dialog.query) : []
            delegate: Column {
                required property var modelData
                width: groups.width
                spacing: 6
                Text {
                    text: modelData.title
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: modelData.icons
                        delegate: Rectangle {
                            required property var modelData
                            readonly property bool chosen: modelData.name === dialog.selected
                            objectName: "iconTile:" + modelData.name
                            width: 52
                            height: 52
                            radius: 10
                            color: chosen ? Theme.accentSoft : Theme.surface
                            border.color: chosen ? Theme.accent : Theme.border
                            Text {
                                anchors.centerIn: parent
                                text: modelData.glyph
                                font.family: modelData.family
                                font.pixelSize: 26
                                color: Theme.text
                            }
                            MouseArea {
                                id: tileArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: dialog.choose(modelData.name)
                            }
                            PlainToolTip {
                                visible: tileArea.containsMouse
                                text: modelData.name
                                delay: 400
                            }
                        }
                    }
                }
            }
        }
      }
    }
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "iconCancel"
            flat: true
            text: dialog.t("Annuler")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.close()
    }
}
