import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// A dense switch row. Shown off when the chosen elements differ ("Mixte"); turning it on then sets it on all.
// `invert` shows the opposite of the property (a "visible" switch over `hidden`).
RowLayout {
    id: row
    property var panel
    property string key
    property string label
    property string subtitle
    property bool invert: false
    readonly property var model: panel.model
    readonly property bool mixed: model.revision >= 0 && model.mixed(key)
    readonly property bool on: model.revision >= 0 && (!!model.value(key) !== invert)

    objectName: "switch:" + key
    Layout.fillWidth: true
    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Text { Layout.fillWidth: true; text: row.panel.t(row.label); font.pixelSize: 13; color: Theme.text; wrapMode: Text.Wrap }
        Text {
            objectName: "switchSubtitle"
            Layout.fillWidth: true
            visible: text !== ""
            text: row.mixed ? (row.subtitle !== "" ? row.panel.app.tr("{texte} · mixte", row.panel.app.textRevision, { texte: row.panel.t(row.subtitle) })
                                                  : row.panel.t("Mixte"))
                            : (row.subtitle !== "" ? row.panel.t(row.subtitle) : "")
            font.pixelSize: 12
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
    SorelSwitch {
        objectName: "switchControl"
        checked: row.on && !row.mixed
        onToggled: {
            const wanted = row.mixed ? !row.invert : (checked !== row.invert)
            row.model.set(row.key, wanted)
            checked = Qt.binding(() => row.on && !row.mixed)
        }
    }
}
