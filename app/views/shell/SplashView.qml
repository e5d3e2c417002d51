import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The content of the 560 x 380 start-up window: brand, version, the running step with its percentage, or the
// failed step's error with "Quitter" and "Réessayer". Texts are not translated: translations are not loaded yet.
Rectangle {
    id: splash
    property string label: ""
    property real fraction: 0
    property string version: ""
    property string error: ""
    property bool dark: true
    signal retryRequested()
    signal quitRequested()

    readonly property bool failed: error.length > 0
    readonly property color textColor: dark ? "#eef1f4" : "#1b1f24"
    readonly property color mutedColor: dark ? "#9aa3ad" : "#5d6670"
    readonly property color borderColor: dark ? "#2e3238" : "#d5dbe2"
    readonly property color accentColor: dark ? "#3fb8af" : "#1f8a83"
    readonly property color onAccentColor: dark ? "#0c1f1e" : "#ffffff"
    readonly property color hoverOverlay: dark ? "#2c3137" : "#d3dae2"
    readonly property color pressedOverlay: dark ? "#383e45" : "#c3ccd6"
    readonly property string percentText: Math.round(Math.min(1, Math.max(0, fraction)) * 100) + " %"

    width: 560
    height: 380
    color: dark ? "#17181a" : "#e6ebf3"
    clip: true

    // Glow from the top-left corner, stretched down.
    Canvas {
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            // The glow is stretched: 0.8 across, 1.7 down, from the top-left corner.
            ctx.save();
            ctx.setTransform(0.8, 0, 0, 1.7, 0, 0);
            var r = 0.95 * Math.max(width, height);
            var g = ctx.createRadialGradient(0, 0, 0, 0, 0, r);
            var c = splash.dark ? ["#ff1f4a4a", "#a01c3c3d", "#401a2d2e", "#0017181a"]
                                : ["#ffc3e0df", "#a0cce2e3", "#40d6e3ec", "#00e6ebf3"];
            var stops = [0, 0.3, 0.62, 1];
            for (var i = 0; i < 4; ++i)
                g.addColorStop(stops[i], Qt.color(c[i]));
            ctx.fillStyle = g;
            ctx.fillRect(0, 0, width / 0.8, height / 1.7);
            ctx.restore();
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    // Blurred backdrop of the mark.
    SorelLogoImage {
        x: -190
        y: -80
        size: 540
        dark: splash.dark
        barsOnly: true
        opacity: splash.dark ? 0.3 : 0.25
        layer.enabled: true
        layer.smooth: true
        layer.textureSize: Qt.size(27, 27)
    }

    Item {
        id: dragStrip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        DragHandler {
            target: null
            onActiveChanged: if (active && splash.Window.window) splash.Window.window.startSystemMove()
        }
    }

    ColumnLayout {
        anchors {
            fill: parent
            topMargin: 40
            leftMargin: 32
            rightMargin: 32
            bottomMargin: 24
        }
        spacing: 0

        RowLayout {
            spacing: 16
            SorelLogoImage { size: 52; dark: splash.dark }
            ColumnLayout {
                spacing: 2
                Text {
                    text: "La Sorel"
                    font.pixelSize: 22
                    font.weight: 600
                    color: splash.textColor
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "versionText"
                    text: "Version " + splash.version
                    font.pixelSize: 13
                    color: splash.mutedColor
                }
            }
        }

        Item { Layout.preferredHeight: 22 }

        // Progress block, at the bottom of its area.
        ColumnLayout {
            visible: !splash.failed
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    objectName: "labelText"
                    Layout.fillWidth: true
                    text: splash.label
                    font.pixelSize: 14
                    color: splash.textColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "percentText"
                    text: splash.percentText
                    font.pixelSize: 13
                    color: splash.mutedColor
                }
            }
            Item { Layout.preferredHeight: 12 }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                radius: 4
                color: splash.borderColor
                Rectangle {
                    width: parent.width * Math.min(1, Math.max(0, splash.fraction))
                    height: parent.height
                    radius: 4
                    color: splash.accentColor
                }
            }
            Item { Layout.preferredHeight: 8 }
        }

        // Error block.
        RowLayout {
            visible: splash.failed
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Text {
                Layout.alignment: Qt.AlignTop
                text: "\u26A0"
                font.pixelSize: 28
                color: "#e5484d"
            }
            ScrollView {
                id: errorScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                TextEdit {
                    objectName: "errorText"
                    width: errorScroll.availableWidth
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    color: splash.textColor
                    text: "Le démarrage s'est arrêté à l'étape « " + splash.label + " »\n\n" + splash.error
                }
            }
        }

        RowLayout {
            visible: splash.failed
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 8
            Item { Layout.fillWidth: true }
            // Both buttons draw their own states in the splash's colours: the style's hover colours are those of
            // a light window and leave white text on a pale box.
            Button {
                id: quitButton
                objectName: "quitButton"
                text: "Quitter"
                flat: true
                onClicked: splash.quitRequested()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: quitButton.text
                    font: quitButton.font
                    color: splash.textColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 88
                    implicitHeight: 36
                    radius: 6
                    color: quitButton.down ? splash.pressedOverlay
                           : quitButton.hovered || quitButton.visualFocus ? splash.hoverOverlay : "transparent"
                }
            }
            Button {
                id: retryButton
                objectName: "retryButton"
                text: "\u21BB  Réessayer"
                onClicked: splash.retryRequested()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: retryButton.text
                    font: retryButton.font
                    color: splash.onAccentColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 120
                    implicitHeight: 36
                    radius: 6
                    color: retryButton.down ? Qt.darker(splash.accentColor, 1.25)
                           : retryButton.hovered || retryButton.visualFocus ? Qt.lighter(splash.accentColor, 1.12)
                           : splash.accentColor
                }
            }
        }
    }
}
