import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Mes langues": the published languages with a box each (a tick installs the language's contents at once, one
// language at a time; an untick only drops the choice), or the chosen languages by name when the server is away.
Column {
    id: area
    objectName: "myLanguages"
    property var app
    readonly property var model: app.myLanguages
    width: parent ? parent.width : 0
    function tr(text) { return area.app.tr(text, area.app.textRevision) }

    Component.onCompleted: area.model.load()

    Text { textFormat: Text.PlainText; leftPadding: 16; topPadding: 10; bottomPadding: 4; text: area.tr("Mes langues")
           color: Theme.muted; font.pixelSize: 13; font.weight: Font.DemiBold }

    Item {
        visible: area.model.form === "loading"
        width: parent.width
        height: 36
        ProgressBar { anchors { fill: parent; margins: 16 } indeterminate: true }
    }
    SettingRow {
        visible: area.model.form === "empty"
        title: area.tr("Aucune langue publiée.")
    }
    SettingRow {
        objectName: "myLanguagesOffline"
        visible: area.model.form === "failed"
        title: area.tr("Serveur injoignable")
        subtitle: area.model.fallback
    }
    Repeater {
        model: area.model.form === "list" ? area.model.rows : []
        Item {
            required property var modelData
            width: area.width
            implicitHeight: Math.max(52, texts.implicitHeight + 20)
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                spacing: 12
                Text {
                    objectName: "myLanguageLead_" + modelData.code
                    Layout.preferredWidth: 28
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: modelData.lead
                    color: Theme.text
                    font.pixelSize: 18
                }
                ColumnLayout {
                    id: texts
                    Layout.fillWidth: true
                    spacing: 2
                    Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: modelData.title; color: Theme.text; font.pixelSize: 14 }
                    Text { textFormat: Text.PlainText; Layout.fillWidth: true; visible: text !== ""; text: modelData.subtitle
                           color: Theme.muted; font.pixelSize: 12; wrapMode: Text.WordWrap }
                }
                SorelCheckBox {
                    objectName: "myLanguage_" + modelData.code
                    checked: modelData.checked
                    enabled: !area.model.installing
                    onToggled: area.model.toggle(modelData.code, checked)
                }
            }
        }
    }
    Column {
        visible: area.model.installing
        width: parent.width
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 8
        spacing: 4
        ProgressBar {
            objectName: "myLanguagesProgress"
            width: parent.width - 32
            indeterminate: area.model.progress < 0
            value: Math.max(0, area.model.progress)
        }
        Text { textFormat: Text.PlainText; text: area.model.label; color: Theme.muted; font.pixelSize: 12 }
    }
}
