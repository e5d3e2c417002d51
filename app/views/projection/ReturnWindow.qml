import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The return preview window itself: the header with the output toggles, the preview chooser, the pin and hide
// buttons; the picture of the preview output beside the layer bar. A floating window is moved by its header.
Rectangle {
    id: frame
    property var model
    property var app
    function t(text) { return frame.app.tr(text, frame.app.textRevision) }

    radius: 14
    color: Theme.surface
    border.color: Theme.border

    // The header: the move area of a floating window.
    MouseArea {
        id: header
        objectName: "returnWindowHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 44
        enabled: !frame.model.pinned
        cursorShape: enabled ? (pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor) : Qt.ArrowCursor
        property point last
        onPressed: (mouse) => { last = mapToItem(null, mouse.x, mouse.y); frame.model.begin() }
        onPositionChanged: (mouse) => {
            const now = mapToItem(null, mouse.x, mouse.y)
            frame.model.move(now.x - last.x, now.y - last.y)
            last = now
        }
        onReleased: frame.model.end()
        onCanceled: frame.model.end()
    }

    RowLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 8; rightMargin: 6 }
        height: 44
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            ScreenToggles {
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                Layout.maximumWidth: contentWidth
                model: frame.model
            }
            RemoteSwitch {
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                Layout.maximumWidth: implicitWidth
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                model: frame.model
                app: frame.app
            }
            Text {
                textFormat: Text.PlainText
                objectName: "frozenNote"
                visible: frame.model.frozen
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: frame.t("Écran figé")
                color: Theme.muted
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { Layout.fillWidth: true }
        }
        AbstractButton {
            id: chooser
            objectName: "previewChooser"
            visible: frame.model.previewChoices.length >= 2
            leftPadding: 6
            rightPadding: 6
            hoverEnabled: true
            onClicked: choices.open()
            contentItem: Row {
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 110)
                    text: frame.model.previewName
                    color: Theme.muted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: Glyphs.caretDown; size: 14 }
            }
            ToolTip.visible: hovered
            ToolTip.text: frame.t("Écran montré dans l'aperçu")
            SorelMenu {
                id: choices
                y: chooser.height
                enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90; easing.type: Easing.OutCubic } }
                exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
                Repeater {
                    model: frame.model.previewChoices
                    SorelMenuItem {
                        required property var modelData
                        height: 32
                        text: modelData.name
                        checkable: true
                        checked: modelData.current
                        onTriggered: frame.model.choosePreview(modelData.id)
                    }
                }
            }
        }
        ToolIconButton {
            objectName: "pinButton"
            size: 34
            iconSize: 18
            selected: frame.model.pinned
            glyph: frame.model.pinned ? Glyphs.pushPinSlash : Glyphs.pushPin
            tooltip: frame.model.pinned ? frame.t("Détacher la fenêtre") : frame.t("Fixer la fenêtre")
            onClicked: frame.model.togglePin()
        }
        ToolIconButton {
            objectName: "hideButton"
            size: 34
            iconSize: 18
            glyph: Glyphs.eyeSlash
            tooltip: frame.t("Masquer le retour (la projection continue)")
            onClicked: frame.model.hide()
        }
    }

    RowLayout {
        anchors { fill: parent; topMargin: 44; leftMargin: 10; rightMargin: 4; bottomMargin: 10 }
        spacing: 4
        Item {
            id: pictureArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The picture at the audience display's aspect ratio, as large as fits, on black.
            Rectangle {
                id: picture
                objectName: "returnPicture"
                readonly property real fitWidth: Math.min(pictureArea.width, pictureArea.height * frame.model.aspect)
                width: Math.floor(fitWidth)
                height: Math.floor(fitWidth / frame.model.aspect)
                anchors.centerIn: parent
                color: "black"
                radius: 8
                clip: true
                // While the outputs show the received feed, so does the picture.
                Loader {
                    anchors.fill: parent
                    active: frame.model.remoteOn
                    sourceComponent: NdiRemoteView {}
                }
                AnimationRate {
                    anchors.fill: parent
                    visible: !frame.model.remoteOn
                    fps: 20
                    followsPage: true
                    // Laid out at the output's own size, then scaled down: a line breaks where the audience's
                    // breaks, never where the small picture would break it.
                    Item {
                        id: canvas
                        objectName: "returnCanvas"
                        width: frame.model.outputWidth
                        height: frame.model.outputWidth / frame.model.aspect
                        scale: picture.width / width
                        transformOrigin: Item.TopLeft
                        ProjectionScreen {
                            objectName: "returnScreen"
                            anchors.fill: parent
                            inputs: frame.model.picture
                            animate: true
                            playVideo: false
                            web: WebReturnPreview {
                                anchors.fill: parent
                                visible: frame.model.webView > 0
                                model: frame.model
                            }
                        }
                    }
                }
            }
        }
        LayerBar {
            Layout.fillHeight: true
            Layout.preferredWidth: 32
            model: frame.model
            app: frame.app
        }
    }

    GlyphIcon {
        visible: !frame.model.pinned
        glyph: Glyphs.resize
        size: 10
        anchors { right: parent.right; bottom: parent.bottom; margins: 3 }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "returnError"
        visible: frame.model.error !== ""
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 12; rightMargin: 12; bottomMargin: 14 }
        text: frame.model.error
        color: "#E5484D"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
