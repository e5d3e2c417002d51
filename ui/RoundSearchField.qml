import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The rounded search field of the pages: search icon, hint, an optional trailing control (as a rule a
// `ClearFieldButton`), the accent outline while focused. `changed` on every edit, `submitted` on Enter.
TextField {
    id: field
    property color fill: "transparent"
    property bool filled: false
    property Component suffix
    signal changed(string text)
    signal submitted(string text)

    implicitHeight: 44
    font.pixelSize: 14
    leftPadding: 40
    rightPadding: suffixLoader.item && suffixLoader.item.visible ? suffixLoader.width + 8 : 12
    topPadding: 12
    bottomPadding: 12
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.text
    placeholderTextColor: Theme.muted
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText
    EnterKey.type: Qt.EnterKeySearch
    onTextEdited: changed(text)
    onAccepted: submitted(text)

    background: Rectangle {
        radius: 14
        color: field.filled ? field.fill : Theme.surface
        border.width: field.activeFocus ? 2 : (field.filled ? 1 : 0)
        border.color: field.activeFocus ? Theme.accent : Theme.border
    }
    GlyphIcon {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        glyph: Glyphs.search
        size: 20
        color: Theme.muted
    }
    Loader {
        id: suffixLoader
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: field.suffix
        onLoaded: if (item.hasOwnProperty("field")) item.field = field
    }
}
