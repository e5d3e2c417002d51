import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The search field of the song view: the scope switch, the field, and the hits in a drop-down below it. Typing,
// the arrow keys, Enter and Escape go to the search bar's model; a chosen hit opens its song.
Item {
    id: bar
    objectName: "songSearchBar"
    property var model
    property var app
    readonly property bool all: model.searchAll

    function tr(text, values) { return bar.app.tr(text, bar.app.textRevision, values || {}) }

    implicitHeight: 48

    RoundSearchField {
        id: field
        objectName: "songSearchField"
        anchors.fill: parent
        implicitHeight: 48
        font.pixelSize: 15
        leftPadding: scope.width + 48
        placeholderText: bar.all ? bar.tr("Titre, paroles ou numéro, dans tous les recueils…")
                                 : bar.tr("Titre, paroles ou numéro, dans ce recueil…")
        onChanged: (text) => bar.model.textChanged(text, field.activeFocus)
        onSubmitted: (text) => bar.model.submitText(text, field.activeFocus)
        onActiveFocusChanged: if (activeFocus) bar.model.focusGained()
        suffix: ClearFieldButton { onCleared: bar.model.clear() }
        Keys.onDownPressed: bar.model.move(1)
        Keys.onUpPressed: bar.model.move(-1)
        Keys.onEscapePressed: bar.model.hidePopup()
        Connections {
            target: bar.model
            function onChosen() {
                field.clear()
                field.focus = false
                bar.forceActiveFocus()
            }
        }
    }

    // The scope switch covers the field's own icon, which is drawn again after it.
    GlyphIcon {
        anchors { left: scope.right; leftMargin: 9; verticalCenter: parent.verticalCenter }
        glyph: Glyphs.search
        size: 20
        color: Theme.muted
    }
    SegmentedControl {
        id: scope
        objectName: "searchScope"
        anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
        readonly property bool compact: bar.width < 520
        segmentHeight: 28
        Repeater {
            model: [
                { all: false, label: scope.compact ? "Ce recueil" : "Dans ce recueil", tip: "Chercher dans le recueil ouvert" },
                { all: true, label: "Tout", tip: "Chercher dans tous les recueils" },
            ]
            delegate: SegmentButton {
                required property var modelData
                objectName: "scope:" + modelData.all
                readonly property bool chosen: modelData.all === bar.all
                checked: chosen
                font.pixelSize: 12
                text: bar.tr(modelData.label)
                tooltip: bar.tr(modelData.tip)
                // Pressed, not clicked: the field keeps the keyboard while the scope changes.
                focusPolicy: Qt.NoFocus
                PressTap {
                    anchors.fill: parent
                    onTapped: bar.model.setAll(modelData.all, field.text, field.activeFocus)
                }
            }
        }
    }

    Popup {
        id: dropDown
        objectName: "songHits"
        y: bar.height + 6
        width: bar.width
        padding: 6
        closePolicy: Popup.CloseOnPressOutsideParent
        onClosed: bar.model.hidePopup()
        Connections {
            target: bar.model
            function onPopupChanged() {
                if (bar.model.popupShown)
                    dropDown.open()
                else
                    dropDown.close()
            }
        }
        background: Rectangle { radius: 14; color: Theme.surface; border.color: Theme.border }
        contentItem: Item {
            implicitHeight: bar.model.hits.length === 0 ? none.implicitHeight + 12 : Math.min(440, hitList.contentHeight)
            Text {
                id: none
                objectName: "noHits"
                visible: bar.model.hits.length === 0
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                text: bar.all ? bar.tr("Aucun cantique trouvé dans les recueils.")
                              : bar.tr("Aucun cantique trouvé dans ce recueil.")
                textFormat: Text.PlainText
                color: Theme.muted
            }
            ListView {
                id: hitList
                anchors.fill: parent
                clip: true
                model: bar.model.hits
                delegate: Rectangle {
                    id: hitRow
                    required property var modelData
                    required property int index
                    objectName: "hit:" + index
                    width: hitList.width
                    height: 52
                    radius: 10
                    color: index === bar.model.cursor ? Theme.accentSoft : "transparent"
                    RowLayout {
                        anchors { fill: parent; leftMargin: 8; rightMargin: 10 }
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            Layout.preferredWidth: 44
                            text: hitRow.modelData.number
                            font.bold: true
                            color: Theme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: hitRow.modelData.title !== "" ? hitRow.modelData.title : bar.tr("(sans titre)")
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: hitRow.modelData.detail !== ""
                                text: hitRow.modelData.detail
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: Theme.muted
                            }
                        }
                        Text {
                            visible: hitRow.index === bar.model.cursor
                            text: bar.tr("Entrée")
                            font.pixelSize: 11
                            color: Theme.muted
                        }
                    }
                    HoverHandler {
                        onHoveredChanged: if (hovered) bar.model.move(hitRow.index - bar.model.cursor)
                    }
                    PressTap {
                        anchors.fill: parent
                        onTapped: bar.model.choose(hitRow.index)
                    }
                }
            }
        }
    }
}
