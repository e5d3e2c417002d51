import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// "Objets ({n})": every element of the template, front-most first, with its kind, label and binding mark and its
// hide and lock toggles. A click selects (Shift adds or takes out) and gives the keys back to the canvas; a row
// pressed anywhere and dragged is dropped at another place in the stacking order, one undo step.
ListView {
    id: list
    objectName: "objectsList"
    property var app
    property var page
    // Rows made so far: the page keeps its rows while nothing they show changes.
    property int created: 0
    function t(text) { return list.app.tr(text, list.app.textRevision) }

    readonly property real rowHeight: 34
    readonly property string glyphEye: "\ue220"
    readonly property string glyphEyeSlash: "\ue224"
    readonly property string glyphLockOpen: "\ue30a"
    readonly property string glyphLock: "\ue308"
    readonly property string glyphLink: "\ue2e2"
    readonly property string glyphAudio: "\ue802"

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    footer: Item { width: 1; height: 8 }
    model: list.page ? list.page.objects : null

    delegate: Item {
        id: row
        required property int index
        required property string elementId
        required property string label
        required property string glyph
        required property bool hidden
        required property bool locked
        required property bool selected
        required property string binding
        required property string bindingName
        objectName: "objectRow:" + elementId
        width: list.width
        height: list.rowHeight
        z: area.drag.active ? 10 : 0
        Component.onCompleted: ++list.created

        Rectangle {
            id: content
            width: row.width
            height: row.height
            color: row.selected ? Theme.accentSoft : area.drag.active ? Theme.panel : "transparent"

            Text {
                id: kind
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.glyph
                font.family: Glyphs.linearFamily
                font.pixelSize: 16
                color: row.hidden ? Theme.muted : Theme.accent
            }
            Text {
                id: name
                anchors { left: kind.right; leftMargin: 8; right: mark.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.hidden ? Theme.muted : Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Text {
                id: mark
                objectName: "bindingMark"
                anchors { right: eye.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
                visible: row.binding !== ""
                width: row.binding !== "" ? 16 : 0
                text: row.binding === "linked" ? list.glyphLink : list.glyphAudio
                font.family: Glyphs.linearFamily
                font.pixelSize: 14
                color: Theme.accent
                ToolTip.visible: markArea.containsMouse
                ToolTip.text: row.binding === "linked"
                              ? list.app.tr("Lié : {nom}", list.app.textRevision, { nom: row.bindingName })
                              : list.t("Lié à l'audio en lecture")
                MouseArea { id: markArea; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                drag.target: content
                drag.axis: Drag.YAxis
                drag.threshold: 6
                property bool moved: false
                onPressed: moved = false
                onReleased: (mouse) => {
                    if (drag.active || content.y !== 0) {
                        moved = true
                        const to = Math.max(0, Math.min(list.count - 1, row.index + Math.round(content.y / list.rowHeight)))
                        content.y = 0
                        if (to !== row.index)
                            list.page.moveRow(row.index, to)
                    }
                }
                onClicked: (mouse) => {
                    if (!moved)
                        list.page.selectRow(row.elementId, (mouse.modifiers & Qt.ShiftModifier) !== 0)
                }
                onCanceled: content.y = 0
            }
            ToolIconButton {
                id: eye
                objectName: "hideToggle"
                anchors { right: lock.left; verticalCenter: parent.verticalCenter }
                size: 26
                iconSize: 15
                glyph: row.hidden ? list.glyphEyeSlash : list.glyphEye
                tooltip: row.hidden ? list.t("Afficher") : list.t("Masquer")
                onClicked: list.page.toggleHidden(row.elementId)
            }
            ToolIconButton {
                id: lock
                objectName: "lockToggle"
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                size: 26
                iconSize: 15
                glyph: row.locked ? list.glyphLock : list.glyphLockOpen
                selected: row.locked
                tooltip: row.locked ? list.t("Déverrouiller") : list.t("Verrouiller")
                onClicked: list.page.toggleLocked(row.elementId)
            }
        }
    }
}
