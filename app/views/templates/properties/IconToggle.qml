import QtQuick
import LaSorel.Ui

// An on/off property as an icon button: selected when every chosen element has it; when only some have it, the
// icon is faint accent and the tooltip says so. A press over several elements sets it on all when some lack it,
// and clears it on all when all have it.
ToolIconButton {
    id: toggle
    property var panel
    property string key
    property string label
    readonly property int state: panel.model.revision >= 0 ? panel.model.toggleState(key) : 0

    objectName: "toggle:" + key
    size: 30
    iconSize: 18
    selected: state === 2
    tooltip: state === 1 ? panel.app.tr("{texte} (certains objets)", panel.app.textRevision, { texte: panel.t(label) })
                         : panel.t(label)
    property real turn: 0
    contentItem: GlyphIcon {
        glyph: toggle.glyph
        size: toggle.iconSize
        rotation: toggle.turn
        color: toggle.state === 0 ? Theme.muted : Theme.accent
        opacity: toggle.state === 1 ? 0.55 : 1
    }
    onClicked: panel.model.toggle(key)
    PlainToolTip { visible: toggle.hovered; text: toggle.tooltip; delay: 400 }
}
