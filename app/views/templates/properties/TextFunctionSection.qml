import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Fonction": what a text zone shows instead of its text (the clock or a countdown) with its options, and a
// preview of what it shows now, ticking each second while the section is on screen. A countdown typed that is
// no duration (timer) or no time of day is kept in the field, not applied, and the help line says why.
PropertySection {
    id: section
    readonly property var model: panel.model
    readonly property string fn: model.revision >= 0 ? String(model.value("textFn") || "none") : "none"
    readonly property bool timer: model.revision >= 0 && !!model.value("timer")
    readonly property bool hour24: model.revision >= 0 && model.value("hour24") !== false
    property int tick: 0
    objectName: "functionSection"
    title: panel.t("Fonction")

    Timer {
        interval: 1000
        repeat: true
        running: section.visible && section.fn !== "none"
        onTriggered: section.tick++
    }

    OptionList {
        panel: section.panel
        key: "textFn"
        label: "Texte avec une fonction"
        options: section.model.textOptions("textFn")
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: section.fn === "clock"
        spacing: 8
        OptionList {
            panel: section.panel
            key: "dateFormat"
            label: "Date"
            options: section.model.textOptions("dateFormat")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            OptionList {
                panel: section.panel
                key: "timeFormat"
                label: "Heure"
                options: section.model.revision >= 0 ? section.model.textOptions("timeFormat", section.hour24) : []
            }
            SorelCheckBox {
                objectName: "hour24"
                checked: section.hour24
                text: section.panel.t("24 heures")
                onToggled: section.model.set("hour24", checked)
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: section.fn === "countdown"
        spacing: 8
        RowLayout {
            objectName: "countdownKind"
            spacing: 0
            Repeater {
                model: [{ timer: true, label: "Minuteur" }, { timer: false, label: "Jusqu'à une heure" }]
                delegate: Button {
                    required property var modelData
                    objectName: "countdownKind:" + modelData.label
                    text: section.panel.t(modelData.label)
                    highlighted: section.timer === modelData.timer
                    onClicked: section.model.set("timer", modelData.timer)
                }
            }
        }
        // Made again, from the stored value, for another element or the other kind of countdown.
        Loader {
            id: countdown
            Layout.fillWidth: true
            property string key: section.model.panelKey + "-" + section.timer
            onKeyChanged: { active = false; active = true }
            sourceComponent: ColumnLayout {
                spacing: 2
                property string refusal: ""
                objectName: "countdownBox"
                Text {
                    text: section.panel.t(section.timer ? "Durée (ex. 10:00 = 10 minutes)" : "Jusqu'à (heure, ex. 10:00)")
                    font.pixelSize: 12
                    color: Theme.muted
                }
                TextField {
                    objectName: "countdownField"
                    Layout.fillWidth: true
                    Component.onCompleted: text = String(section.model.value("countdownTo") || "10:00")
                    onTextEdited: parent.refusal = section.model.setCountdown(text)
                }
                Text {
                    objectName: "countdownHelp"
                    visible: text !== ""
                    text: parent.refusal
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.muted
                }
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: section.timer
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.muted
            text: section.panel.t("Le minuteur démarre dès que l'objet apparaît à l'écran (projection de l'annonce ou du modèle).")
        }
    }
    Text {
        objectName: "functionPreview"
        Layout.fillWidth: true
        Layout.topMargin: 6
        visible: section.fn !== "none"
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.muted
        text: section.tick >= 0 && section.model.revision >= 0 ? section.model.functionPreview() : ""
    }
}
