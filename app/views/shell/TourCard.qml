import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import LaSorel.Ui

// The card of the current tour step: its icon, "i sur n", the title and the text, a progress bar, and the
// buttons back (not on the first step), forward ("Terminer" on the last) and leave. It floats on a soft shadow;
// each new step's content fades in while sliding in from the right.
Rectangle {
    id: card
    objectName: "tourCard"
    property var step: ({})
    property int index: 0
    property int count: 1
    property var t
    signal previous()
    signal next()
    signal close()
    readonly property bool last: index + 1 === count
    width: 360
    height: content.implicitHeight + 18 + 14
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)

    RectangularGlow {
        objectName: "tourCardShadow"
        z: -1
        x: 0
        y: 18
        width: card.width
        height: card.height
        glowRadius: 20
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    onIndexChanged: {
        if (Theme.animationsEnabled)
            stepIn.restart()
    }
    ParallelAnimation {
        id: stepIn
        NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "x"; from: content.width * 0.04; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }

    Column {
        id: content
        objectName: "tourContent"
        anchors { left: parent.left; right: parent.right; top: parent.top
                  leftMargin: 20; rightMargin: 14; topMargin: 18 }
        spacing: 0
        transform: Translate { id: slide }
        Item {
            width: parent.width
            height: 36
            Rectangle {
                id: iconTile
                width: 36; height: 36; radius: 11
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)
                SorelIcon { anchors.centerIn: parent; name: card.step.icon || ""; size: 19; color: Theme.accent }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "tourPosition"
                anchors { left: iconTile.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                text: card.t("{i} sur {n}", { i: card.index + 1, n: card.count })
                color: Theme.muted; font.pixelSize: 12; font.weight: 600; font.letterSpacing: 0.3
            }
            ToolButton {
                objectName: "tourClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "✕"
                palette.buttonText: Theme.muted
                ToolTip.visible: hovered
                ToolTip.text: card.t("Quitter la visite")
                onClicked: card.close()
            }
        }
        Item { width: 1; height: 12 }
        Text {
            textFormat: Text.PlainText
            objectName: "tourTitle"
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.t(card.step.title || "", { app: "La Sorel" })
            color: Theme.text; font.pixelSize: 18; font.weight: 700; lineHeight: 1.2
        }
        Item { width: 1; height: 8 }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.t(card.step.text || "")
            color: Theme.muted; font.pointSize: 13.5 * 0.75; lineHeight: 1.45
        }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "tourProgress"
            width: parent.width; height: 3; radius: 2
            color: Theme.border
            Rectangle { width: parent.width * (card.index + 1) / card.count; height: parent.height; radius: 2; color: Theme.accent }
        }
        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: nextButton.implicitHeight
            Button {
                objectName: "tourPrevious"
                visible: card.index > 0
                flat: true
                text: "‹  " + card.t("Précédent")
                onClicked: card.previous()
            }
            PrimaryButton {
                id: nextButton
                objectName: "tourNext"
                anchors.right: parent.right
                text: card.last ? card.t("Terminer") + "  ✓" : card.t("Suivant") + "  ›"
                onClicked: card.next()
            }
        }
    }
}
