import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The pages of the results, over a top border: previous, the page buttons around the current one with "…" for
// the gaps, next. Shown from two pages on.
Item {
    id: pager
    objectName: "scorePager"
    property var app
    property var page
    function t(text) { return pager.app.tr(text, pager.app.textRevision) }

    visible: page !== null && page.pageCount >= 2
    implicitHeight: visible ? row.implicitHeight + 17 : 0
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 0.5
        spacing: 4
        ToolIconButton {
            objectName: "previousPage"
            anchors.verticalCenter: parent.verticalCenter
            glyph: Glyphs.arrowLeft
            tooltip: pager.t("Page précédente")
            actionable: pager.page && pager.page.page >= 1
            onClicked: pager.page.goTo(pager.page.page - 1)
        }
        Repeater {
            model: pager.page ? pager.page.pagerEntries : []
            delegate: Item {
                required property var modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                implicitWidth: modelData.gap ? gap.implicitWidth + 8 : button.implicitWidth
                implicitHeight: 32
                Text {
                    id: gap
                    visible: modelData.gap
                    anchors.centerIn: parent
                    text: "…"
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
                Button {
                    id: button
                    objectName: "pageButton:" + modelData.label
                    visible: !modelData.gap
                    implicitHeight: 32
                    implicitWidth: Math.max(32, label.implicitWidth + 16)
                    topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
                    readonly property bool current: modelData.current
                    enabled: !current
                    contentItem: Text {
                        id: label
                        text: modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.bold: button.current
                        color: button.current ? "white" : Theme.text
                    }
                    background: Rectangle {
                        radius: 8
                        color: button.current ? Theme.accent : button.hovered ? Theme.surface : "transparent"
                    }
                    onClicked: pager.page.goTo(modelData.page)
                }
            }
        }
        ToolIconButton {
            objectName: "nextPage"
            anchors.verticalCenter: parent.verticalCenter
            glyph: Glyphs.arrowRight
            tooltip: pager.t("Page suivante")
            actionable: pager.page && pager.page.page < pager.page.pageCount - 1
            onClicked: pager.page.goTo(pager.page.page + 1)
        }
    }
}
