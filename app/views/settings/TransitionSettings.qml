import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The transition editor: one chip per target (the default transition, then the own transitions of four layers),
// the layer's own-transition switch, the four controls of the edited transition and the preview that replays it.
ColumnLayout {
    id: editor
    property var model
    property var page
    spacing: 10

    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: editor.model.targets
            Rectangle {
                required property var modelData
                readonly property bool chosen: editor.model.target === modelData.value
                objectName: "transitionTarget:" + (modelData.value || "defaut")
                height: 28
                width: chipText.implicitWidth + 20
                radius: 14
                color: chosen ? Theme.accentSoft : "transparent"
                border.color: chosen ? Theme.accent : Theme.border
                Text {
                    textFormat: Text.PlainText
                    id: chipText
                    anchors.centerIn: parent
                    text: modelData.label
                    color: parent.chosen ? Theme.accent : Theme.text
                    font.pixelSize: 12
                }
                TapHandler { onTapped: editor.model.chooseTarget(modelData.value) }
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        visible: editor.model.target === ""
        Layout.fillWidth: true
        text: editor.page.t("Pour les contenus sans transition propre, et pour l'écran noir.")
        color: Theme.muted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    ProjectionSettingRow {
        visible: editor.model.target !== ""
        Layout.fillWidth: true
        title: editor.page.t("Transition propre : {contenu}", { contenu: editor.model.targetLabel })
        explanation: editor.model.ownTransition ? "" : editor.page.t("Désactivée : la transition par défaut")
        SorelSwitch {
            objectName: "ownTransitionSwitch"
            checked: editor.model.ownTransition
            onToggled: { const on = checked; checked = Qt.binding(() => editor.model.ownTransition); editor.model.setOwnTransition(on) }
        }
    }

    ProjectionSettingRow {
        Layout.fillWidth: true
        title: editor.page.t("Animation")
        PlainComboBox {
            objectName: "animationChoice"
            width: 220
            enabled: editor.model.controlsEnabled
            model: editor.model.animations
            textRole: "label"
            valueRole: "value"
            currentIndex: editor.model.animations.findIndex(a => a.value === editor.model.animation)
            onActivated: (i) => editor.model.setAnimation(valueAt(i))
        }
    }
    ProjectionSettingRow {
        Layout.fillWidth: true
        title: editor.page.t("Durée")
        Row {
            spacing: 8
            SorelSlider {
                id: duration
                objectName: "durationSlider"
                width: 220
                from: 100; to: 3000; stepSize: 50; snapMode: Slider.SnapAlways
                enabled: editor.model.durationEnabled
                value: editor.model.sliderMs
                // Only the text follows a drag; the duration is stored when it ends (or at once from the keyboard).
                onMoved: {
                    editor.model.dragDuration(value)
                    if (!pressed)
                        editor.model.releaseDuration()
                }
                onPressedChanged: if (!pressed) editor.model.releaseDuration()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "durationText"
                anchors.verticalCenter: parent.verticalCenter
                text: editor.model.durationText
                color: Theme.text
                font.pixelSize: 13
            }
        }
    }
    ProjectionSettingRow {
        Layout.fillWidth: true
        title: editor.page.t("Accélération")
        PlainComboBox {
            objectName: "curveChoice"
            width: 220
            enabled: editor.model.controlsEnabled
            model: editor.model.curves
            textRole: "label"
            valueRole: "value"
            currentIndex: editor.model.curves.findIndex(c => c.value === editor.model.curve)
            onActivated: (i) => editor.model.setCurve(valueAt(i))
        }
    }
    ProjectionSettingRow {
        Layout.fillWidth: true
        title: editor.page.t("Même scène")
        explanation: editor.page.t("Verset suivant du chapitre, strophe suivante du chant")
        PlainComboBox {
            objectName: "sceneChoice"
            width: 220
            enabled: editor.model.controlsEnabled
            model: editor.model.scenes
            textRole: "label"
            valueRole: "value"
            currentIndex: editor.model.scenes.findIndex(s => s.value === editor.model.scene)
            onActivated: (i) => editor.model.setScene(valueAt(i))
        }
    }

    Row {
        spacing: 12
        Rectangle {
            width: 240
            height: 135
            color: "black"
            clip: true
            ProjectionScreen {
                objectName: "transitionPreview"
                anchors.fill: parent
                inputs: editor.model.transitionPreview
                animate: true
                playVideo: false
            }
        }
        Button {
            objectName: "replayButton"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: editor.page.t("Rejouer")
            onClicked: editor.model.replay()
        }
    }
}
