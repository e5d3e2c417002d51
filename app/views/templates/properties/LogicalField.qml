import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The text of a text element: a free text ("Texte libre", 2 to 6 lines) or, with "Lié" ticked, one logical name
// in the fixed-pitch font, its help line and, while it has focus, the suggestions of the name typed so far
// (Enter or a click takes the highlighted one; a group opens its names). Keys typed from the focus to its loss or
// Enter are one edit: `typing` at each key, `settled` at the end; `edited` is a change made at once.
RowLayout {
    id: root
    objectName: "logicalField"
    property var app
    // The element's text.
    property string value: ""
    property var model: null
    signal typing(string text)
    signal settled()
    signal edited(string text)
    function t(text) { return root.app.tr(text, root.app.textRevision) }
    readonly property bool linked: !!model && model.linked
    property bool syncing: false

    function showModelText() {
        const field = linked ? nameField : freeField
        if (!model || field.text === model.text)
            return
        syncing = true
        field.text = model.text
        syncing = false
    }
    function typed(text) {
        if (!syncing && model)
            root.typing(model.type(text))
    }
    // A suggestion taken is part of the typing; a group reopens the list on its names.
    function choose(name) {
        nameField.text = name
        nameField.cursorPosition = name.length
        root.typing(model.type(name))
        suggestions.currentIndex = 0
        return name.endsWith(".")
    }

    spacing: 4
    Component.onCompleted: {
        model = app.openPage("logicalField", [])
        model.setValue(value, false)
        showModelText()
    }
    Component.onDestruction: if (model) app.closePage(model)
    onValueChanged: if (model) model.setValue(value, nameField.activeFocus)
    Connections {
        target: root.model
        function onChanged() { root.showModelText() }
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: linked ? nameColumn.implicitHeight : freeField.implicitHeight
        TextArea {
            id: freeField
            objectName: "freeText"
            visible: !root.linked
            width: parent.width
            placeholderText: root.t("Texte libre")
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 14
            readonly property real lineStep: fontMetrics.lineSpacing
            implicitHeight: Math.max(2, Math.min(6, lineCount)) * lineStep + topPadding + bottomPadding
            onTextChanged: if (activeFocus) root.typed(text)
            onActiveFocusChanged: if (!activeFocus) root.settled()
            FontMetrics { id: fontMetrics; font: freeField.font }
        }
        ColumnLayout {
            id: nameColumn
            visible: root.linked
            width: parent.width
            spacing: 2
            TextField {
                id: nameField
                objectName: "logicalName"
                Layout.fillWidth: true
                placeholderText: "cantiques.titre"
                font.family: root.model ? root.model.fixedFamily : ""
                font.pixelSize: 13
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: root.typed(text)
                onActiveFocusChanged: if (!activeFocus) root.settled()
                Accessible.name: root.t("Nom logique")
                Keys.onUpPressed: suggestions.currentIndex = Math.max(0, suggestions.currentIndex - 1)
                Keys.onDownPressed: suggestions.currentIndex = Math.min(suggestions.count - 1, suggestions.currentIndex + 1)
                Keys.onReturnPressed: accept()
                Keys.onEnterPressed: accept()
                function accept() {
                    const open = suggestionPanel.visible && suggestions.currentIndex >= 0
                        && suggestions.currentIndex < suggestions.count
                    if (!open || !root.choose(suggestions.model[suggestions.currentIndex].name))
                        root.settled()
                }
            }
            Text {
                objectName: "logicalHelp"
                Layout.fillWidth: true
                text: root.model ? root.model.help : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 11
                color: root.model && root.model.known ? Theme.accent : Theme.muted
            }
        }
        Popup {
            id: suggestionPanel
            objectName: "logicalSuggestions"
            y: nameField.height + 2
            width: Math.min(300, Math.max(nameField.width, 200))
            height: Math.min(260, suggestions.contentHeight + topPadding + bottomPadding)
            padding: 4
            visible: root.linked && nameField.activeFocus && suggestions.count > 0
            closePolicy: Popup.NoAutoClose
            focus: false
            background: Rectangle {
                color: Theme.surface
                radius: 8
                border.color: Theme.border
            }
            contentItem: ListView {
                id: suggestions
                objectName: "logicalOptions"
                clip: true
                model: root.model ? root.model.options : []
                onModelChanged: currentIndex = 0
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "logicalOption:" + modelData.name
                    width: suggestions.width
                    height: entryColumn.implicitHeight + 8
                    radius: 6
                    color: index === suggestions.currentIndex ? Theme.accentSoft : "transparent"
                    Column {
                        id: entryColumn
                        x: 8
                        y: 4
                        width: parent.width - 16
                        Text {
                            width: parent.width
                            text: entry.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: root.model ? root.model.fixedFamily : ""
                            font.pixelSize: 13
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            text: entry.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 11
                            color: Theme.muted
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.choose(entry.modelData.name)
                    }
                }
            }
        }
    }
    Column {
        id: linkBox
        Layout.alignment: Qt.AlignTop
        spacing: 0
        SorelCheckBox {
            objectName: "linkedBox"
            anchors.horizontalCenter: parent.horizontalCenter
            checked: root.linked
            onToggled: {
                const text = root.model.setLinked(checked, root.value)
                root.showModelText()
                if (checked)
                    nameField.forceActiveFocus()
                else if (text !== null && text !== undefined)
                    root.edited(text)
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.t("Lié")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.text
        }
        HoverHandler { id: linkHover }
        PlainToolTip {
            visible: linkHover.hovered
            delay: 400
            text: root.t("Lié : la zone affiche un nom logique (autocomplétion « cantiques. »…)")
        }
    }
}
