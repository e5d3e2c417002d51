import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// A month calendar in a dialog: the month's title between the previous and next month buttons, the week days
// Monday first, six weeks of days; a click on a day inside the range chooses it. `pickDate(date, first, last,
// done)` opens it on the month of `date`; `done` receives the chosen date, or null when it is dismissed.
Popup {
    id: picker
    objectName: "datePicker"
    property date selected: new Date()
    property date first: new Date(2000, 0, 1)
    property date last: new Date(2100, 0, 1)
    property int shownYear: selected.getFullYear()
    // 1 to 12.
    property int shownMonth: selected.getMonth() + 1
    property var done: null

    function pickDate(date, from, to, callback) {
        selected = date
        first = from
        last = to
        shownYear = date.getFullYear()
        shownMonth = date.getMonth() + 1
        done = callback || null
        open()
    }
    function finish(result) {
        const callback = done
        done = null
        close()
        if (callback)
            callback(result)
    }
    function step(months) {
        const index = shownYear * 12 + shownMonth - 1 + months
        shownYear = Math.floor(index / 12)
        shownMonth = index % 12 + 1
    }

    modal: true
    focus: true
    padding: 14
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (done !== null) finish(null)
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
    background: Rectangle { radius: 12; color: Theme.panel; border.color: Theme.border }

    contentItem: Column {
        spacing: 8
        Item {
            width: grid.width
            height: 32
            ToolIconButton {
                objectName: "datePickerPrevious"
                anchors.left: parent.left
                size: 32
                glyph: "\ue138"
                tooltip: Texts.tr("Mois précédent", Texts.revision)
                onClicked: picker.step(-1)
            }
            Text {
                objectName: "datePickerTitle"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
                text: MonthGrid.title(picker.shownYear, picker.shownMonth)
            }
            ToolIconButton {
                objectName: "datePickerNext"
                anchors.right: parent.right
                size: 32
                glyph: "\ue13a"
                tooltip: Texts.tr("Mois suivant", Texts.revision)
                onClicked: picker.step(1)
            }
        }
        Grid {
            id: grid
            columns: 7
            spacing: 2
            Repeater {
                model: MonthGrid.weekDays()
                Text {
                    width: 38
                    height: 22
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.muted
                    text: modelData
                }
            }
            Repeater {
                model: MonthGrid.days(picker.shownYear, picker.shownMonth, picker.first, picker.last)
                AbstractButton {
                    id: dayButton
                    objectName: modelData.inMonth ? "day:" + modelData.day : ""
                    readonly property bool isSelected: modelData.year === picker.selected.getFullYear()
                        && modelData.month === picker.selected.getMonth() + 1
                        && modelData.day === picker.selected.getDate()
                    width: 38
                    height: 34
                    enabled: modelData.enabled
                    hoverEnabled: true
                    background: Rectangle {
                        radius: 17
                        color: dayButton.isSelected ? Theme.accent
                             : dayButton.hovered ? Theme.accentSoft : "transparent"
                        border.width: modelData.today && !dayButton.isSelected ? 1 : 0
                        border.color: Theme.accent
                    }
                    contentItem: Text {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: dayButton.isSelected ? "white"
                             : !modelData.enabled ? Qt.rgba(Theme.muted.r, Theme.muted.g, Theme.muted.b, 0.4)
                             : modelData.inMonth ? Theme.text : Theme.muted
                        text: modelData.day
                    }
                    onClicked: picker.finish(new Date(modelData.year, modelData.month - 1, modelData.day))
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "datePickerCancel"
                flat: true
                text: Texts.tr("Annuler", Texts.revision)
                onClicked: picker.finish(null)
            }
        }
    }
}
