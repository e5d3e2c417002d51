import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The style bar above a styled text editor: six toggles showing the state of the selection (or of what the
// caret will type), then the size, font and colour menus. Every change goes through the text controller and
// is followed by `styleChanged`.
Flow {
    id: bar
    objectName: "markupStyleBar"
    // A SongTextController.
    property var controller
    property var fontFamilies: []
    property var states: [false, false, false, false, false, false]
    signal styleChanged()

    function refresh() {
        states = controller ? [0, 1, 2, 3, 4, 5].map(flag => controller.flagOn(flag)) : [false, false, false, false, false, false]
    }
    function applied() {
        refresh()
        styleChanged()
    }

    spacing: 2
    onControllerChanged: refresh()
    Component.onCompleted: refresh()
    Connections {
        target: bar.controller
        function onChanged() { bar.refresh() }
    }

    component StyleToggle: AbstractButton {
        id: toggle
        property int flag
        property string glyph
        property string letters
        property string tooltip
        readonly property bool on: bar.states[flag] === true
        objectName: "styleToggle" + flag
        implicitWidth: 32
        implicitHeight: 32
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.name: tooltip
        Accessible.checkable: true
        Accessible.checked: on
        background: Rectangle {
            radius: 8
            color: toggle.on ? Theme.accentSoft : toggle.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
            Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
        }
        contentItem: Item {
            implicitWidth: 20
            implicitHeight: 20
            GlyphIcon {
                anchors.centerIn: parent
                visible: toggle.glyph !== ""
                glyph: toggle.glyph
                size: 20
                filled: toggle.on
                color: toggle.on ? Theme.accent : Theme.muted
            }
            Text {
                anchors.centerIn: parent
                visible: toggle.letters !== ""
                text: toggle.letters
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: 600
                font.strikeout: toggle.flag === 3
                lineHeight: 1.0
                color: toggle.on ? Theme.accent : Theme.muted
            }
        }
        onClicked: {
            bar.controller.toggleFlag(flag)
            bar.applied()
        }
        ToolTip.visible: hovered
        ToolTip.text: tooltip
        ToolTip.delay: 400
    }
    component MenuButton: AbstractButton {
        id: menuButton
        property string glyph
        property string tooltip
        default property alias items: menu.contentData
        objectName: "styleMenu" + tooltip
        implicitWidth: 32
        implicitHeight: 32
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.name: tooltip
        background: Rectangle {
            radius: 8
            color: menu.visible ? Theme.accentSoft : menuButton.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        }
        contentItem: GlyphIcon { glyph: menuButton.glyph; size: 20 }
        onClicked: menu.visible ? menu.close() : menu.popup(menuButton, 0, menuButton.height)
        ToolTip.visible: hovered && !menu.visible
        ToolTip.text: tooltip
        ToolTip.delay: 400
        SorelMenu {
            id: menu
            enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
            exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
        }
    }
    component ChoiceItem: SorelMenuItem {
        id: choice
        property color swatch: "transparent"
        property string family
        height: 32
        font.family: family !== "" ? family : Theme.fontFamily
        font.pixelSize: 13
        contentItem: Row {
            spacing: 10
            leftPadding: 4
            Rectangle {
                visible: choice.swatch.a > 0
                width: 16; height: 16; radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: choice.swatch
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.text
                textFormat: Text.PlainText
                font: choice.font
                color: Theme.text
            }
        }
    }

    StyleToggle { flag: 0; glyph: Glyphs.bold; tooltip: Texts.tr("Gras", Texts.revision) }
    StyleToggle { flag: 1; glyph: Glyphs.italic; tooltip: Texts.tr("Italique", Texts.revision) }
    StyleToggle { flag: 2; glyph: Glyphs.underline; tooltip: Texts.tr("Souligné", Texts.revision) }
    StyleToggle { flag: 3; letters: "S"; tooltip: Texts.tr("Barré", Texts.revision) }
    StyleToggle { flag: 4; letters: "x\u00B2"; tooltip: Texts.tr("Exposant", Texts.revision) }
    StyleToggle { flag: 5; letters: "x\u2082"; tooltip: Texts.tr("Indice", Texts.revision) }
    MenuButton {
        glyph: Glyphs.textSize
        tooltip: Texts.tr("Taille", Texts.revision)
        Repeater {
            model: MarkupChoices.sizes
            ChoiceItem {
                required property var modelData
                text: Texts.tr(modelData.label, Texts.revision)
                onTriggered: { bar.controller.setSize(modelData.size); bar.applied() }
            }
        }
    }
    MenuButton {
        glyph: Glyphs.font
        tooltip: Texts.tr("Police", Texts.revision)
        ChoiceItem {
            text: Texts.tr("Police par défaut", Texts.revision)
            onTriggered: { bar.controller.setFont(""); bar.applied() }
        }
        Repeater {
            model: bar.fontFamilies
            ChoiceItem {
                required property string modelData
                text: modelData
                family: MarkupChoices.menuFamily(modelData)
                onTriggered: { bar.controller.setFont(modelData); bar.applied() }
            }
        }
    }
    MenuButton {
        glyph: Glyphs.palette
        tooltip: Texts.tr("Couleur", Texts.revision)
        ChoiceItem {
            text: Texts.tr("Couleur du texte", Texts.revision)
            onTriggered: { bar.controller.setColor(0); bar.applied() }
        }
        Repeater {
            model: MarkupChoices.colors
            ChoiceItem {
                required property var modelData
                text: Texts.tr(modelData.label, Texts.revision)
                swatch: modelData.color
                onTriggered: { bar.controller.setColor(modelData.argb); bar.applied() }
            }
        }
    }
}
