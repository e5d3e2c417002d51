import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// A chip: a small rounded choice that can be on or off on its own (a filter, a scope among several). Selected, it
// is tinted with the accent and shows a check mark; `checked` is bound by the page.
T.AbstractButton {
    id: control
    property string tooltip: ""
    checkable: false
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitWidth: content.implicitWidth + 20
    implicitHeight: 28
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked

    background: Rectangle {
        radius: height / 2
        color: control.checked ? Theme.accentSoft : (control.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent")
        border.width: 1
        border.color: control.checked ? Theme.accent : Theme.border
        Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 150 } }
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 4
            Text {
                visible: control.checked
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.iconGlyph("check")
                font.family: Theme.iconFamily("check")
                font.pixelSize: 12
                color: Theme.accent
                textFormat: Text.PlainText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font.family: control.font.family
                font.pixelSize: control.font.pixelSize
                font.weight: control.checked ? Font.DemiBold : Font.Normal
                color: control.checked ? Theme.accent : Theme.text
                opacity: control.enabled ? 1 : 0.45
            }
        }
    }
    PlainToolTip { visible: control.hovered && control.tooltip !== ""; text: control.tooltip }
}
