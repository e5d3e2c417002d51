import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The "Animation" tab: the button that opens the motion preview, the entry and exit sections (effect, then curve, duration, delay and amplitude while the
// primary element has an effect), the keyframe cards with the add button at the timeline's time, and the
// continuous motion. Made again with the panel, so its lists never keep a value picked for another element.
ColumnLayout {
    id: tab
    property var panel
    readonly property var model: panel.model
    property var motion: null

    objectName: "motionTab"
    spacing: 14
    Component.onCompleted: motion = panel.app.openPage("motionTab", [panel.editorModel])
    Component.onDestruction: if (motion) panel.app.closePage(motion)

    component MotionSection: PropertySection {
        id: section
        property string side
        readonly property bool moving: tab.model.revision >= 0 && (tab.model.value(side + ".kind") || "none") !== "none"
        panel: tab.panel
        objectName: "section:" + side
        OptionList {
            panel: tab.panel
            key: section.side + ".kind"
            label: "Effet"
            options: tab.motion ? tab.motion.kindOptions : []
            fallback: "none"
        }
        Item { implicitHeight: 6 }
        OptionList {
            visible: section.moving
            panel: tab.panel
            key: section.side + ".ease"
            label: "Courbe"
            options: tab.motion ? tab.motion.easeOptions : []
        }
        PropertySlider {
            visible: section.moving
            panel: tab.panel
            key: section.side + ".durationMs"
            label: "Durée"
            from: 100; to: 5000; whole: true; textFactor: 0.001; decimals: 1; unit: " s"
        }
        PropertySlider {
            visible: section.moving
            panel: tab.panel
            key: section.side + ".delayMs"
            label: "Retard"
            from: 0; to: 8000; whole: true; textFactor: 0.001; decimals: 1; unit: " s"
        }
        PropertySlider {
            visible: section.moving
            panel: tab.panel
            key: section.side + ".amount"
            label: "Amplitude"
            from: 10; to: 300; factor: 100; absent: 1; unit: " %"
        }
    }

    PanelButton {
        objectName: "previewMotion"
        Layout.topMargin: 6
        glyph: Glyphs.play
        iconSize: 18
        tonal: true
        text: tab.panel.t("Aperçu des animations")
        onClicked: tab.panel.previewAsked()
    }
    MotionSection { side: "enter"; title: tab.panel.t("Animation d'entrée") }
    MotionSection { side: "exit"; title: tab.panel.t("Animation de sortie") }

    PropertySection {
        id: keysSection
        objectName: "section:keys"
        panel: tab.panel
        readonly property var keys: tab.motion ? tab.motion.keys : []
        title: tab.panel.app.tr("Images clés ({n})", tab.panel.app.textRevision, { n: keys.length })
        trailing: Button {
            objectName: "clearKeys"
            flat: true
            visible: keysSection.keys.length > 0
            text: tab.panel.t("Effacer")
            onClicked: tab.motion.clearKeys()
        }
        Repeater {
            model: keysSection.keys
            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                objectName: "keyCard:" + index
                Layout.fillWidth: true
                implicitHeight: cardRows.implicitHeight + 12
                radius: 8
                color: "transparent"
                border.color: Theme.border
                component KeyField: ColumnLayout {
                    property string field
                    property string label
                    objectName: "keyField:" + field
                    Layout.fillWidth: true
                    Layout.preferredWidth: 60
                    spacing: 2
                    Text { text: tab.panel.t(parent.label); font.pixelSize: 11; color: Theme.muted }
                    TextField {
                        Layout.fillWidth: true
                        text: card.modelData[parent.field]
                        selectByMouse: true
                        onEditingFinished: if (!tab.motion.setKeyField(card.index, parent.field, text)) text = card.modelData[parent.field]
                    }
                }
                ColumnLayout {
                    id: cardRows
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        Rectangle {
                            implicitWidth: 10
                            implicitHeight: 10
                            rotation: 45
                            color: "transparent"
                            border.color: Theme.muted
                        }
                        Item { implicitWidth: 6 }
                        KeyField { field: "atMs"; label: "Temps (ms)"; Layout.preferredWidth: 160 }
                        ToolIconButton {
                            objectName: "removeKey"
                            size: 30
                            iconSize: 16
                            glyph: Glyphs.trash
                            tooltip: tab.panel.t("Supprimer la clé")
                            onClicked: tab.motion.removeKey(card.index)
                            PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        KeyField { field: "dx"; label: "X" }
                        KeyField { field: "dy"; label: "Y" }
                        KeyField { field: "scale"; label: "Échelle %" }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        KeyField { field: "rotation"; label: "Rotation °" }
                        KeyField { field: "opacity"; label: "Opacité %" }
                        PlainComboBox {
                            objectName: "keyEase"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 60
                            Layout.alignment: Qt.AlignBottom
                            model: tab.motion ? tab.motion.easeOptions : []
                            textRole: "label"
                            currentIndex: {
                                const options = tab.motion ? tab.motion.easeOptions : []
                                for (let i = 0; i < options.length; ++i)
                                    if (options[i].key === card.modelData.ease)
                                        return i
                                return -1
                            }
                            onActivated: (i) => tab.motion.setKeyEase(card.index, tab.motion.easeOptions[i].key)
                        }
                    }
                }
            }
        }
        Button {
            objectName: "addKey"
            Layout.fillWidth: true
            text: tab.motion ? tab.motion.addLabel : ""
            onClicked: tab.motion.addKey()
        }
        PropertySwitch {
            visible: keysSection.keys.length >= 2
            panel: tab.panel
            key: "keysLoop"
            label: "Rejouer en boucle"
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Theme.muted
            text: tab.panel.t("X et Y : décalage en pixels depuis la place de l'objet. Ouvrez la timeline pour voir et déplacer les clés dans le temps.")
        }
    }

    PropertySection {
        id: loopSection
        objectName: "section:loop"
        panel: tab.panel
        title: tab.panel.t("Mouvement continu")
        readonly property bool moving: tab.model.revision >= 0 && (tab.model.value("loop.kind") || "none") !== "none"
        OptionList {
            panel: tab.panel
            key: "loop.kind"
            label: "Mouvement"
            options: tab.motion ? tab.motion.loopOptions : []
            fallback: "none"
        }
        PropertySlider {
            visible: loopSection.moving
            panel: tab.panel
            key: "loop.periodMs"
            label: "Période"
            from: 300; to: 30000; whole: true; textFactor: 0.001; decimals: 1; unit: " s"
        }
        PropertySlider {
            visible: loopSection.moving
            panel: tab.panel
            key: "loop.amount"
            label: "Amplitude"
            from: 10; to: 1000; factor: 100; absent: 1; unit: " %"
        }
        PropertySlider {
            visible: loopSection.moving
            panel: tab.panel
            key: "loop.delayMs"
            label: "Décalage"
            from: 0; to: 10000; whole: true; textFactor: 0.001; decimals: 1; unit: " s"
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.topMargin: 12
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.muted
        text: tab.panel.t("L'entrée joue à l'apparition, la sortie quand l'annonce (ou le texte) est remplacée ou retirée. Décalez les retards pour faire arriver les objets les uns après les autres.")
    }
}
