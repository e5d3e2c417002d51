import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The message player's bar below the page: title and state line, the transport buttons, the position slider,
// the rate menu and the close button. A zero-size box while no message is loaded.
Rectangle {
    id: bar
    objectName: "playerBar"
    required property var app
    readonly property var player: app.player
    function t(text) { return bar.app.tr(text, bar.app.textRevision) }

    visible: player.shown
    implicitHeight: player.shown ? 56 : 0
    color: Theme.surface

    component BarButton: ToolButton {
        property string tip
        flat: true
        focusPolicy: Qt.NoFocus
        palette.buttonText: Theme.text
        ToolTip.visible: hovered
        ToolTip.text: tip
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
        spacing: 0

        Column {
            objectName: "playerTitleArea"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            // The reader opens on the message at the sentence being played.
            TapHandler { onTapped: bar.app.router.go(bar.player.readerLocation) }
            Text {
                textFormat: Text.PlainText
                objectName: "playerTitle"
                width: parent.width
                text: bar.player.title
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "playerSubtitle"
                width: parent.width
                text: bar.player.subtitle
                color: bar.player.failed ? Theme.error : Theme.muted
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        BarButton { objectName: "previousSentence"; text: "\u2039"; tip: bar.t("Phrase précédente (Ctrl+←)"); onClicked: bar.player.stepSentence(-1) }
        BarButton { objectName: "skipBack"; text: "\u00ab"; tip: bar.t("Reculer de 10 s"); onClicked: bar.player.skip(-10) }
        RoundButton {
            objectName: "playPause"
            focusPolicy: Qt.NoFocus
            highlighted: true
            text: bar.player.playing ? "\u275a\u275a" : "\u25b6"
            font.pixelSize: 16
            implicitWidth: 40
            implicitHeight: 40
            ToolTip.visible: hovered
            ToolTip.text: bar.t("Lecture / pause (Ctrl+Espace)")
            onClicked: bar.player.togglePlay()
        }
        BarButton { objectName: "skipForward"; text: "\u00bb"; tip: bar.t("Avancer de 10 s"); onClicked: bar.player.skip(10) }
        BarButton { objectName: "nextSentence"; text: "\u203a"; tip: bar.t("Phrase suivante (Ctrl+→)"); onClicked: bar.player.stepSentence(1) }
        Item { implicitWidth: 8 }
        PositionSlider {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            position: bar.player.position
            duration: bar.player.duration
            onSeek: (milliseconds) => bar.player.seek(milliseconds)
        }
        Item { implicitWidth: 8 }
        BarButton {
            id: rateChip
            objectName: "rateChip"
            text: bar.player.rateText
            tip: bar.t("Vitesse de lecture")
            onClicked: {
                rateMenu.active = true
                rateMenu.item.open()
            }
            // Made when first opened: its items' tick pictures would otherwise be the start's first pictures, and
            // the first picture loads every picture format's plug-in.
            Loader {
                id: rateMenu
                active: false
                sourceComponent: Menu {
                    y: -height
                    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90 } }
                    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
                    Repeater {
                        model: bar.player.rates
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.label
                            height: 32
                            checkable: true
                            checked: modelData.value === bar.player.rate
                            onTriggered: bar.player.setRate(modelData.value)
                        }
                    }
                }
            }
        }
        Item { implicitWidth: 4 }
        BarButton { objectName: "closePlayer"; text: "\u2715"; tip: bar.t("Fermer le lecteur"); onClicked: bar.player.close() }
    }
}
