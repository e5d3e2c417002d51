import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The search field of the chapter pane: words search the open Bible, a reference opens it. While typing, an
// overlay suggests passages and verses 150 ms after the last keystroke; Up and Down move through it, Enter
// chooses, Escape hides it. The testament switch limits the search.
Item {
    id: bar
    objectName: "bibleSearchBar"
    property var app
    property var model
    property var items: []
    property int highlighted: -1
    readonly property alias text: field.text
    implicitHeight: 48

    function setItems(list) {
        items = list
        highlighted = -1
        overlay.shown = list.length > 0 && field.activeFocus
    }
    function changed() {
        debounce.stop()
        if (field.text.trim() !== "") {
            debounce.restart()
        } else {
            model.dropSuggestions()
            setItems([])
        }
    }
    function move(step) {
        if (items.length === 0)
            return
        overlay.shown = true
        highlighted = model.moveSuggestion(highlighted, items.length, step)
    }
    // Suggestions still to come would open the overlay again over the results.
    function hideSuggestions() {
        debounce.stop()
        model.dropSuggestions()
        items = []
        highlighted = -1
        overlay.shown = false
    }
    function submit() {
        if (highlighted >= 0 && highlighted < items.length) {
            choose(items[highlighted])
        } else {
            hideSuggestions()
            model.search(field.text)
        }
    }
    function choose(item) {
        hideSuggestions()
        if (item.kind === "passage") {
            field.text = item.text
            model.search(item.text)
        } else if (item.kind === "verse") {
            model.openSuggestedHit(item.index)
        } else {
            model.search(item.text)
        }
        field.focus = false
        bar.parent.forceActiveFocus()
    }
    function clear() {
        debounce.stop()
        field.text = ""
        model.dropSuggestions()
        setItems([])
        model.closeSearch()
    }

    Timer {
        id: debounce
        interval: 150
        onTriggered: bar.model.fetchSuggestions(field.text)
    }
    Connections {
        target: bar.model
        function onSuggestions(list) { bar.setItems(list) }
    }

    TextField {
        id: field
        objectName: "bibleSearchField"
        anchors.fill: parent
        leftPadding: switcher.width + 44
        rightPadding: clearButton.visible ? 44 : 12
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 14
        color: Theme.text
        placeholderTextColor: Theme.muted
        selectByMouse: true
        placeholderText: bar.app.tr("Rechercher dans {partie}, ou aller à « Jean 3:16 », « Jean 3:1-9 »…",
                                    bar.app.textRevision, { partie: bar.model.testamentLabel })
        background: Rectangle {
            radius: 14
            color: Theme.surface
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.accent : Theme.border
        }
        onTextEdited: bar.changed()
        onActiveFocusChanged: if (activeFocus && bar.items.length > 0) overlay.shown = true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Down) { bar.move(1); event.accepted = true }
            else if (event.key === Qt.Key_Up) { bar.move(-1); event.accepted = true }
            else if (event.key === Qt.Key_Escape) { overlay.shown = false; event.accepted = true }
            else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { bar.submit(); event.accepted = true }
        }

        Row {
            id: switcher
            objectName: "testamentSwitch"
            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
            Repeater {
                model: [
                    { label: "Tout", value: -1, tip: "Chercher dans toute la Bible" },
                    { label: "AT", value: 0, tip: "Chercher dans l'Ancien Testament" },
                    { label: "NT", value: 1, tip: "Chercher dans le Nouveau Testament" }
                ]
                AbstractButton {
                    id: option
                    objectName: "testament:" + modelData.value
                    readonly property bool chosen: bar.model.testament === modelData.value
                    height: 30
                    width: optionText.implicitWidth + 16
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: bar.app.tr(modelData.tip, bar.app.textRevision)
                    Accessible.name: ToolTip.text
                    background: Rectangle {
                        radius: 10
                        color: option.chosen ? Theme.accent : "transparent"
                    }
                    contentItem: Text {
                        id: optionText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: option.chosen ? Theme.panel : Theme.muted
                        text: bar.app.tr(modelData.label, bar.app.textRevision)
                    }
                    onClicked: bar.model.setTestament(modelData.value, field.text)
                }
            }
        }
        GlyphIcon {
            anchors { left: switcher.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
            glyph: Glyphs.search
            color: Theme.muted
        }
        ToolIconButton {
            id: clearButton
            objectName: "clearBibleSearch"
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            visible: field.text.length > 0 || bar.model.showingHits
            size: 32
            glyph: Glyphs.clear
            tooltip: bar.app.tr("Effacer la recherche", bar.app.textRevision)
            onClicked: bar.clear()
        }
    }

    // The suggestions under the field; a press outside the field and the overlay hides them.
    Popup {
        id: overlay
        objectName: "bibleSuggestions"
        property bool shown: false
        visible: shown
        onClosed: shown = false
        y: field.height + 6
        width: field.width
        height: Math.min(list.contentHeight + 12, 440)
        padding: 6
        focus: false
        closePolicy: Popup.CloseOnPressOutsideParent
        background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.border }
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: bar.items
            delegate: Column {
                width: list.width
                readonly property bool firstOfKind: index === 0 || bar.items[index - 1].kind !== modelData.kind
                Text {
                    visible: firstOfKind && modelData.kind !== "all"
                    leftPadding: 10
                    topPadding: 6
                    bottomPadding: 4
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.muted
                    text: modelData.kind === "passage" ? bar.app.tr("PASSAGES", bar.app.textRevision)
                        : bar.app.tr("VERSETS", bar.app.textRevision) + " · " + bar.model.testamentLabel.toUpperCase()
                }
                Rectangle {
                    visible: modelData.kind === "all" && index > 0
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
                Rectangle {
                    objectName: "suggestion:" + index
                    width: parent.width
                    height: rowContent.implicitHeight + 14
                    radius: 8
                    color: bar.highlighted === index ? Theme.accentSoft : "transparent"
                    HoverHandler { onHoveredChanged: if (hovered) bar.highlighted = index }
                    TapHandler { onTapped: bar.choose(modelData) }
                    Column {
                        id: rowContent
                        x: 10
                        y: 7
                        width: parent.width - 70
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            textFormat: modelData.kind === "all" ? Text.StyledText : Text.PlainText
                            font.weight: modelData.kind === "all" ? Font.Normal : Font.DemiBold
                            color: modelData.kind === "verse" ? Theme.accent : Theme.text
                            text: modelData.kind === "passage" ? modelData.text
                                : modelData.kind === "verse" ? modelData.reference
                                : bar.app.tr("Tous les versets avec ", bar.app.textRevision) + "<b>« "
                                  + modelData.text.replace(/&/g, "&amp;").replace(/</g, "&lt;") + " »</b>"
                                  + bar.app.tr(" dans {partie}", bar.app.textRevision, { partie: bar.model.testamentLabel })
                        }
                        Text {
                            visible: modelData.kind === "verse"
                            width: parent.width
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            font.pixelSize: 13
                            color: Theme.text
                            text: modelData.snippet ?? ""
                        }
                    }
                    Text {
                        visible: bar.highlighted === index
                        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.muted
                        text: bar.app.tr("Entrée", bar.app.textRevision)
                    }
                }
            }
        }
    }
}
