import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The editor of the current agenda: the header (kind, title, date, views, history, projection of the list,
// menu), the body (history, preview or cards with the text blocks above them, or the text view) and the reading
// toolbar along its right edge. Made anew for each agenda.
Item {
    id: editor
    objectName: "agendaEditor"
    property var app
    property var model
    property var datePicker
    readonly property var agenda: model.agenda
    readonly property var kindGlyphs: ({ versets: "\ue0e6", citations: "\ue660", chorale: "\ue340",
                                         ensemble: "\ue33c", autre: "\ue10a" })
    readonly property var kinds: [
        { name: "versets", label: "Versets bibliques" }, { name: "citations", label: "Citations" },
        { name: "chorale", label: "Chorale" }, { name: "ensemble", label: "Chant d'ensemble" },
        { name: "autre", label: "Autre" }]
    readonly property bool textView: !model.preview && !model.history && !agenda.songList

    // The first slide is staged once the editor has drawn its first frame.
    Component.onCompleted: Qt.callLater(() => { if (editor.model) editor.model.editorShown() })

    function pickDate() {
        datePicker.pickDate(new Date(agenda.year, agenda.month - 1, agenda.day), new Date(2000, 0, 1),
                            new Date(2100, 0, 1), (date) => {
            if (date)
                editor.model.setDate(date.getFullYear(), date.getMonth() + 1, date.getDate())
        })
    }

    // Header
    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20; rightMargin: 84 }
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 10
            color: Theme.accentSoft
            GlyphIcon { anchors.centerIn: parent; glyph: editor.kindGlyphs[editor.agenda.kind] || "\ue10a"; size: 22; color: Theme.accent }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            TextField {
                id: titleField
                objectName: "agendaTitleField"
                Layout.fillWidth: true
                background: Item {}
                leftPadding: 0
                // Out of editing the title shows its start, cut with an ellipsis at the end.
                color: activeFocus ? Theme.text : "transparent"
                placeholderTextColor: Theme.muted
                font.pixelSize: 24
                font.weight: Font.DemiBold
                placeholderText: editor.app.tr("Titre de l'agenda", editor.app.textRevision)
                text: editor.model.titleText
                onTextEdited: editor.model.setTitle(text)
                onActiveFocusChanged: editor.model.setTitleFocused(activeFocus)
                Text {
                    objectName: "agendaTitleShown"
                    anchors.fill: parent
                    leftPadding: titleField.leftPadding
                    rightPadding: titleField.rightPadding
                    topPadding: titleField.topPadding
                    bottomPadding: titleField.bottomPadding
                    verticalAlignment: Text.AlignVCenter
                    visible: !titleField.activeFocus
                    text: titleField.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font: titleField.font
                }
            }
            Row {
                spacing: 6
                AbstractButton {
                    objectName: "agendaDate"
                    implicitWidth: dateRow.implicitWidth
                    implicitHeight: dateRow.implicitHeight
                    onClicked: editor.pickDate()
                    contentItem: Row {
                        id: dateRow
                        spacing: 4
                        GlyphIcon { glyph: "\ue10a"; size: 13; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: editor.agenda.date; color: Theme.muted; font.pixelSize: 12; textFormat: Text.PlainText }
                    }
                }
                Text { text: "·  " + editor.agenda.kindLabel; color: Theme.muted; font.pixelSize: 12; textFormat: Text.PlainText }
                Text {
                    visible: editor.agenda.cardKind && editor.agenda.isDefault
                    text: "·  " + editor.app.tr("Par défaut", editor.app.textRevision)
                    color: Theme.accent; font.pixelSize: 12; textFormat: Text.PlainText
                }
                Text {
                    objectName: "agendaCount"
                    visible: editor.agenda.itemCount > 0
                    text: "·  " + editor.agenda.countLabel
                    color: Theme.muted; font.pixelSize: 12; textFormat: Text.PlainText
                }
            }
        }
        ToolIconButton {
            objectName: "agendaEditText"
            visible: !editor.agenda.songList
            glyph: "\ue3b4"
            selected: editor.textView
            tooltip: editor.app.tr("Modifier le texte", editor.app.textRevision)
            onClicked: editor.model.showView(false)
        }
        ToolIconButton {
            objectName: "agendaPreview"
            visible: !editor.agenda.songList
            glyph: "\ue220"
            selected: editor.model.preview && !editor.model.history
            tooltip: editor.app.tr("Aperçu", editor.app.textRevision)
            onClicked: editor.model.showView(true)
        }
        ToolIconButton {
            objectName: "agendaHistory"
            visible: editor.agenda.historyButton
            glyph: "\ue1a0"
            selected: editor.model.history
            tooltip: editor.app.tr("Historique ({n}) : tout ce qui est passé à l'écran, dans l'ordre",
                                   editor.app.textRevision, { n: editor.agenda.historyCount })
            onClicked: editor.model.toggleHistory()
        }
        Button {
            objectName: "projectList"
            visible: editor.model.projectionMode
            enabled: editor.agenda.itemCount > 0
            text: editor.app.tr("Projeter la liste", editor.app.textRevision)
            onClicked: editor.model.projectList()
        }
        ToolIconButton {
            id: menuButton
            objectName: "agendaMenuButton"
            glyph: "\ue1fe"
            tooltip: editor.app.tr("Plus : type, par défaut, date, supprimer", editor.app.textRevision)
            onClicked: headerMenu.visible ? headerMenu.close() : headerMenu.popup(menuButton, 0, menuButton.height)
        }
    }
    SorelMenu {
        id: headerMenu
        SorelMenu {
            id: kindMenu
            title: editor.app.tr("Type d'agenda", editor.app.textRevision)
            Instantiator {
                model: editor.kinds
                delegate: SorelMenuItem {
                    objectName: "kind:" + modelData.name
                    text: editor.app.tr(modelData.label, editor.app.textRevision)
                    checkable: true
                    checked: editor.agenda.kind === modelData.name
                    onTriggered: editor.model.setKind(modelData.name)
                }
                onObjectAdded: (index, object) => kindMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => kindMenu.removeItem(object)
            }
        }
        SorelMenuItem {
            visible: editor.agenda.cardKind
            height: visible ? implicitHeight : 0
            checkable: true
            checked: editor.agenda.isDefault
            text: editor.app.tr("Agenda par défaut", editor.app.textRevision)
            onTriggered: editor.model.setDefault(checked === true)
        }
        SorelMenuItem {
            objectName: "changeDate"
            text: editor.app.tr("Changer la date…", editor.app.textRevision)
            onTriggered: editor.pickDate()
        }
        MenuSeparator {}
        SorelMenuItem {
            objectName: "deleteAgenda"
            text: editor.app.tr("Supprimer l'agenda", editor.app.textRevision)
            onTriggered: confirmDelete.open()
        }
    }
    SorelDialog {
        id: confirmDelete
        objectName: "confirmDeleteAgenda"
        modal: true
        anchors.centerIn: Overlay.overlay
        title: editor.app.tr("Supprimer cet agenda ?", editor.app.textRevision)
        Label {
            textFormat: Text.PlainText
            text: editor.app.tr("« {titre} » et ses {n} élément(s) seront supprimés.", editor.app.textRevision,
                                { titre: editor.model.titleText, n: editor.agenda.itemCount })
        }
        footer: DialogButtonBox {
            Button { text: editor.app.tr("Annuler", editor.app.textRevision); flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            PrimaryButton { objectName: "confirmDelete"; text: editor.app.tr("Supprimer", editor.app.textRevision);DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: editor.model.deleteCurrent()
    }

    // Body
    Loader {
        id: body
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom
                  topMargin: 12; leftMargin: 20; rightMargin: 84; bottomMargin: 12 }
        sourceComponent: editor.model.history ? historyView : editor.textView ? textView : arrangeView
    }
    Component {
        id: historyView
        AgendaHistory { app: editor.app; model: editor.model }
    }
    Component {
        id: textView
        AgendaTextView { app: editor.app; model: editor.model }
    }
    Component {
        id: arrangeView
        ColumnLayout {
            spacing: 0
            Loader {
                Layout.fillWidth: true
                sourceComponent: editor.agenda.songList ? gap : blocksPanel
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: editor.agenda.cardKind ? cardsView : previewView
            }
        }
    }
    Component { id: gap; Item { implicitHeight: 14 } }
    Component { id: blocksPanel; AgendaBlocksPanel { app: editor.app; model: editor.model } }
    Component { id: cardsView; AgendaCards { app: editor.app; model: editor.model } }
    Component { id: previewView; AgendaPreview { app: editor.app; model: editor.model } }

    ReadingToolbar {
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 8 }
        previousAction: () => editor.model.previous()
        nextAction: () => editor.model.next()
        previousTooltip: editor.agenda.cardKind ? "Carte précédente" : "Élément précédent"
        nextTooltip: editor.agenda.cardKind ? "Carte suivante" : "Élément suivant"
        projectionMode: editor.model.projectionMode
        live: editor.model.live
        frozen: editor.model.frozen
        textHidden: editor.model.textHidden
        onToggleProjection: editor.model.toggleProjection()
        onToggleFreeze: editor.model.toggleFreeze()
        onToggleTextHidden: editor.model.toggleTextHidden()
    }
}
