import QtQuick

// The content of the 560 x 380 start-up window: brand, version, the running step with its percentage, or the
// failed step's error with "Quitter" and "Réessayer". Texts are not translated: translations are not loaded yet.
Item {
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

    // Its ground: the glow from the top-left corner and the blurred mark, drawn once at a quarter of the splash's
    // size (smooth enough to be scaled up), so the first frame draws one picture. Not kept once the splash goes.
    Image {
        objectName: "splashBackdrop"
        anchors.fill: parent
        source: "image://resources/qt/qml/LaSorel/views/shell/splash_backdrop_" + (splash.dark ? "dark" : "light") + ".png"
        smooth: true
        cache: false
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

    Item {
        id: content
        anchors {
            fill: parent
            topMargin: 40
            leftMargin: 32
            rightMargin: 32
            bottomMargin: 24
        }

        Row {
            id: brand
            spacing: 16
            SorelLogoImage { size: 52; dark: splash.dark }
            Column {
                anchors.verticalCenter: parent.verticalCenter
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

        // Progress block, at the bottom of its area.
        Item {
            visible: !splash.failed
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: status.height + 12 + bar.height + 8
            Item {
                id: status
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: Math.max(labelText.height, percentText.height)
                Text {
                    id: labelText
                    textFormat: Text.PlainText
                    objectName: "labelText"
                    anchors { left: parent.left; right: percentText.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    text: splash.label
                    font.pixelSize: 14
                    color: splash.textColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: percentText
                    textFormat: Text.PlainText
                    objectName: "percentText"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    text: splash.percentText
                    font.pixelSize: 13
                    color: splash.mutedColor
                }
            }
            Rectangle {
                id: bar
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 8 }
                height: 8
                radius: 4
                color: splash.borderColor
                Rectangle {
                    width: parent.width * Math.min(1, Math.max(0, splash.fraction))
                    height: parent.height
                    radius: 4
                    color: splash.accentColor
                }
            }
        }

        // The failed step's error and its two buttons, made only when a step failed: the controls they need are
        // not loaded on an ordinary start.
        Loader {
            id: failure
            anchors { left: parent.left; right: parent.right; top: brand.bottom; topMargin: 22; bottom: parent.bottom }
            function follow() {
                if (splash.failed)
                    setSource(Qt.resolvedUrl("SplashFailure.qml"), { splash: splash })
                else
                    source = ""
            }
            Component.onCompleted: follow()
            Connections {
                target: splash
                function onFailedChanged() { failure.follow() }
            }
        }
    }
}
