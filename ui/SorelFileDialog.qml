import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The program's open-file dialog, for every import: its title names what is imported, it opens in the folder
// last used for that `kind` (remembered by `folders`, an ImportFolders) or in `currentFolder` when one is given,
// shows the folder as an editable path, the user's usual folders, the folder's entries with size and date, and
// takes several files at once (Ctrl, Shift, Ctrl+A) when `multiple`. `accepted` comes with `selectedFiles`
// (file addresses) and `selectedFile` (the first) set; `rejected` when it is dismissed.
SorelDialog {
    id: dialog
    objectName: "sorelFileDialog"
    property string kind
    property var folders: null
    // A folder to open in instead of the remembered one (a local path or a file address).
    property string currentFolder
    property alias nameFilters: browser.nameFilters
    property alias multiple: browser.multiple
    property var selectedFiles: []
    property url selectedFile
    readonly property alias state: browser

    function tr(text, values) { return Texts.tr(text, Texts.revision, values || {}) }
    function startFolder() {
        const given = dialog.currentFolder.replace(/^file:\/\//, "")
        if (given !== "")
            return decodeURIComponent(given)
        return dialog.folders ? dialog.folders.folderFor(dialog.kind) : ""
    }
    function finish() {
        const files = browser.chosenFiles()
        if (files.length === 0)
            return
        if (dialog.folders)
            dialog.folders.remember(dialog.kind, files[0])
        dialog.selectedFiles = files.map(path => "file://" + path.split("/").map(encodeURIComponent).join("/"))
        dialog.selectedFile = dialog.selectedFiles[0]
        dialog.accept()
    }

    width: Math.min(820, parent ? parent.width - 48 : 820)
    height: Math.min(560, parent ? parent.height - 48 : 560)
    onAboutToShow: {
        dialog.selectedFiles = []
        browser.openFolder(startFolder())
        pathField.forceActiveFocus()
    }

    FileDialogState { id: browser }

    component HeaderLabel: Text {
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.muted
        elide: Text.ElideRight
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ToolIconButton {
                objectName: "fileDialogUp"
                glyph: "\ue08e" // arrow-up
                tooltip: dialog.tr("Dossier parent")
                actionable: browser.canGoUp
                onClicked: browser.up()
            }
            TextField {
                id: pathField
                objectName: "fileDialogPath"
                Layout.fillWidth: true
                text: browser.folder
                selectByMouse: true
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.text
                placeholderText: dialog.tr("Chemin d'un dossier ou d'un fichier")
                Accessible.name: dialog.tr("Chemin")
                background: Rectangle {
                    radius: 8
                    color: Theme.surface
                    border.width: pathField.activeFocus ? 2 : 1
                    border.color: pathField.activeFocus ? Theme.accent : Theme.border
                }
                onAccepted: if (browser.goTo(text)) dialog.finish()
                Connections {
                    target: browser
                    function onFolderChanged() { pathField.text = browser.folder }
                }
            }
        }

        Text {
            objectName: "fileDialogError"
            Layout.fillWidth: true
            visible: browser.error !== ""
            text: browser.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            // The user's usual folders.
            ListView {
                objectName: "fileDialogPlaces"
                Layout.preferredWidth: 170
                Layout.fillHeight: true
                clip: true
                model: browser.places
                delegate: ItemDelegate {
                    id: place
                    required property var modelData
                    required property int index
                    objectName: "place:" + index
                    width: ListView.view.width
                    height: 34
                    readonly property bool here: browser.folder === modelData.path
                    background: Rectangle {
                        radius: 8
                        color: place.here ? Theme.accentSoft : place.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        GlyphIcon { glyph: Glyphs.folder; size: 16; color: place.here ? Theme.accent : Theme.muted }
                        Text {
                            Layout.fillWidth: true
                            text: place.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: place.here ? Font.DemiBold : Font.Normal
                            color: Theme.text
                        }
                    }
                    onClicked: browser.openFolder(modelData.path)
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 10
                color: Theme.surface
                border.color: Theme.border

                // The columns' widths: the name takes what the size and date leave.
                readonly property real sizeWidth: 90
                readonly property real dateWidth: 130

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.preferredHeight: 30
                        spacing: 12
                        HeaderLabel { Layout.fillWidth: true; text: dialog.tr("Nom") }
                        HeaderLabel { Layout.preferredWidth: 90; horizontalAlignment: Text.AlignRight; text: dialog.tr("Taille") }
                        HeaderLabel { Layout.preferredWidth: 130; text: dialog.tr("Modifié le") }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }
                    ListView {
                        id: entries
                        objectName: "fileDialogEntries"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: browser
                        currentIndex: browser.currentRow
                        keyNavigationEnabled: false
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Rectangle {
                            id: row
                            required property int index
                            required property string name
                            required property bool isFolder
                            required property string sizeText
                            required property string dateText
                            required property bool selected
                            objectName: "entry:" + name
                            width: entries.width
                            height: 32
                            color: selected ? Theme.accentSoft : rowMouse.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                            // The chosen rows keep the accent bar at their start, readable without colour.
                            Rectangle { visible: row.selected; width: 3; height: parent.height; color: Theme.accent }
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 12
                                GlyphIcon {
                                    glyph: row.isFolder ? Glyphs.folder : "\ue230" // file
                                    size: 16
                                    color: row.selected ? Theme.accent : Theme.muted
                                    Layout.preferredWidth: 18
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                                    color: Theme.text
                                }
                                Text {
                                    Layout.preferredWidth: 90
                                    horizontalAlignment: Text.AlignRight
                                    text: row.sizeText
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    color: Theme.text
                                }
                                Text {
                                    Layout.preferredWidth: 130
                                    text: row.dateText
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                    color: Theme.text
                                }
                            }
                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onPressed: (mouse) => {
                                    entries.forceActiveFocus()
                                    browser.press(row.index, mouse.modifiers)
                                }
                                onDoubleClicked: if (browser.activate(row.index)) dialog.finish()
                            }
                        }
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                                browser.selectAll()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                if (browser.confirm()) dialog.finish()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Backspace) {
                                browser.up()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                                const next = Math.max(0, Math.min(entries.count - 1,
                                    browser.currentRow + (event.key === Qt.Key_Down ? 1 : -1)))
                                browser.press(next, event.modifiers)
                                entries.positionViewAtIndex(next, ListView.Contain)
                                event.accepted = true
                            }
                        }
                    }
                }
                Text {
                    objectName: "fileDialogEmpty"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: !browser.loading && entries.count === 0 && browser.error === ""
                    text: dialog.tr("Aucun fichier de ce type dans ce dossier.")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PlainComboBox {
                objectName: "fileDialogFilter"
                Layout.preferredWidth: 260
                visible: browser.nameFilters.length > 1
                model: browser.filterLabels
                currentIndex: browser.filterIndex
                onActivated: (index) => browser.filterIndex = index
                Accessible.name: dialog.tr("Type de fichier")
            }
            Text {
                objectName: "fileDialogSelection"
                Layout.fillWidth: true
                text: browser.selectionCount > 1
                      ? dialog.tr("{n} fichiers choisis : {noms}", {n: browser.selectionCount, noms: browser.selectionText})
                      : browser.selectionText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Button {
                objectName: "fileDialogCancel"
                flat: true
                text: dialog.tr("Annuler")
                onClicked: dialog.reject()
            }
            Button {
                objectName: "fileDialogOpen"
                highlighted: true
                text: dialog.tr("Ouvrir")
                enabled: browser.selectionCount > 0 || browser.currentRow >= 0
                onClicked: if (browser.confirm()) dialog.finish()
            }
        }
    }
}
