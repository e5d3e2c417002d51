import QtQuick
import QtQuick.Layouts
import LaSorel.Ui

// A group of the properties panel: its title (with an optional control at the end of the row) above its
// controls, stretched to the panel's width. With `fit` set and several elements chosen of which one does not
// fit, the group is drawn faint, ignores the pointer and says so in its tooltip.
Item {
    id: section
    property var panel
    property string title
    property string fit
    property alias trailing: trailingSlot.data
    default property alias content: column.data
    readonly property bool greyed: fit !== "" && !!panel && panel.model.revision >= 0 && !panel.model.applies(fit)

    Layout.fillWidth: true
    implicitHeight: body.implicitHeight
    implicitWidth: body.implicitWidth

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right }
        spacing: 6
        opacity: section.greyed ? 0.38 : 1
        enabled: !section.greyed
        RowLayout {
            Layout.fillWidth: true
            visible: section.title !== ""
            Text {
                Layout.fillWidth: true
                text: section.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.muted
                elide: Text.ElideRight
            }
            Item {
                id: trailingSlot
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 6
        }
    }
    HoverHandler { id: hover; enabled: section.greyed }
    PlainToolTip {
        visible: hover.hovered
        text: section.panel ? section.panel.t("Ne s'applique pas à tous les objets choisis") : ""
    }
}
