import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// Edit mode of the song editor: the number and title, the block bar (kind of the block at the caret, styles,
// new block), the whole song as one text, the play-order bar and the hint. Every edit goes to the editor.
Item {
    id: view
    objectName: "songEditView"
    property var page
    property var app
    property var editor
    readonly property var controller: editor ? editor.text : null
    // The scores linked to the edited song.
    readonly property var links: app ? app.openPage("linkedScores") : null
    onEditorChanged: if (links) links.setSong(editor)
    Component.onCompleted: if (links) links.setSong(editor)

    function tr(text, values) { return view.app.tr(text, view.app.textRevision, values || {}) }

    ColumnLayout {
        anchors { fill: parent; rightMargin: 16 }
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: view.tr("N° {n}", { n: view.page.songNumber })
                textFormat: Text.PlainText
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            TextField {
                id: titleField
                objectName: "songTitleField"
                Layout.fillWidth: true
                placeholderText: view.tr("Titre du cantique")
                font.pixelSize: 18
                font.weight: 600
                Component.onCompleted: text = view.editor ? view.editor.title : ""
                onTextEdited: view.editor.setTitle(text)
            }
            LinkedScoreButton {
                app: view.app
                links: view.links
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            PlainComboBox {
                id: kindBox
                objectName: "blockKind"
                width: 170
                enabled: view.editor && view.editor.caretTag >= 0
                model: view.editor ? view.editor.tagWords.map(word => view.tr(word)) : []
                currentIndex: view.editor ? view.editor.caretTag : -1
                displayText: currentIndex < 0 ? view.tr("Bloc") : currentText
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered
                ToolTip.text: view.tr("Type du bloc où se trouve le curseur")
                onActivated: index => view.editor.setBlockTag(index)
            }
            MarkupStyleBar {
                controller: view.controller
                fontFamilies: view.app.fontFamilies()
                onStyleChanged: view.editor.stylesChanged()
            }
            Button {
                id: addBlock
                objectName: "addBlock"
                text: "+ " + view.tr("Bloc")
                focusPolicy: Qt.NoFocus
                onClicked: blockMenu.popup(addBlock, 0, addBlock.height)
                SorelMenu {
                    id: blockMenu
                    Repeater {
                        model: view.editor ? view.editor.tagWords : []
                        SorelMenuItem {
                            objectName: "addBlock:" + index
                            text: view.tr(modelData)
                            onTriggered: view.editor.addBlock(index)
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: Theme.surface
            border.color: Theme.border
            ScrollView {
                anchors { fill: parent; margins: 2 }
                clip: true
                TextArea {
                    id: field
                    objectName: "songTextField"
                    // Set while the editor's text is put into the field, so that it is not taken as typing.
                    property bool loading: false
                    // Until the editor's text is first in the field, the field's changes are its own set-up.
                    property bool ready: false
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    background: null
                    padding: 16
                    color: Theme.text
                    font.family: Theme.readingFamily
                    font.pixelSize: 17
                    placeholderText: view.tr("Strophe 1") + "\n" + view.tr("Premières paroles…") + "\n\n"
                                     + view.tr("(Entrée deux fois : nouvelle strophe)")
                    function pull() {
                        if (!view.controller || text === view.controller.text)
                            return
                        loading = true
                        text = view.controller.text
                        select(view.controller.selectionStart, view.controller.selectionEnd)
                        loading = false
                    }
                    function push() {
                        if (ready && !loading && view.editor)
                            view.editor.edit(text, selectionStart, selectionEnd)
                    }
                    Component.onCompleted: {
                        pull()
                        ready = true
                    }
                    onTextChanged: push()
                    onCursorPositionChanged: push()
                    Connections {
                        target: view.controller
                        function onChanged() { field.pull() }
                    }
                    SongTextStyler {
                        document: field.textDocument
                        controller: view.controller
                        headerColor: Theme.muted
                        headerBackground: Theme.accentSoft
                        baseSize: field.font.pixelSize
                    }
                }
            }
        }

        SongLinkedScoresSection {
            Layout.fillWidth: true
            app: view.app
            links: view.links
            onLinkRequested: linkDialog.start()
        }

        SequenceBar {
            Layout.fillWidth: true
            page: view.page
            app: view.app
        }

        Text {
            Layout.fillWidth: true
            text: view.tr("Entrée deux fois : nouvelle strophe. Remplacez un en-tête (« Refrain », « Pont 2 »…) pour changer le type du bloc.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }

    LinkScoresDialog {
        id: linkDialog
        app: view.app
        links: view.links
    }
}
