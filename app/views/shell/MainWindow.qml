import QtQuick

// The one main window: the splash while the start-up runs, then the application once revealed.
Window {
    id: window
    title: "La Sorel"
    width: 560
    height: 380
    minimumWidth: 560
    minimumHeight: 380
    maximumWidth: application.revealed ? 16777215 : 560
    maximumHeight: application.revealed ? 16777215 : 380
    // The application draws its own title strip, so the main window has no system title bar.
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#17181a"
    // Shown by the application once placed; the start-up steps wait for its first frame.
    visible: false
    // The theme's palette, the shared tooltip and the browser's tab views, beneath everything. Made once the splash
    // has been drawn, so that its first frame waits for none of their modules.
    Loader {
        anchors.fill: parent
        z: -1
        active: startup.splashDrawn
        source: "MainWindowBase.qml"
    }

    // Gone once revealed: hidden, its glow would still be drawn again at every size the window takes.
    Loader {
        anchors.fill: parent
        active: !application.revealed
        sourceComponent: SplashView {
            label: startup.label
            fraction: startup.fraction
            version: startup.version
            error: startup.error
            onRetryRequested: startup.retry()
            onQuitRequested: startup.quit()
        }
    }

    // Built anew for every profile scope: a switch tears it down and the frame below shows the switch. Until
    // the reveal it is laid out, unseen, at the size the window will take, so that the first frame shown is final.
    // Named by its file, so that the splash waits for none of the frame's files.
    Loader {
        id: applicationLoader
        objectName: "applicationLoader"
        focus: true
        readonly property bool forced: !application.revealed && application.appSize !== undefined
        x: 0
        y: 0
        width: forced ? application.appSize.width : parent.width
        height: forced ? application.appSize.height : parent.height
        visible: application.revealed
        function follow() {
            if (application.shell === null)
                source = ""
            else
                setSource(Qt.resolvedUrl("ApplicationRoot.qml"), { app: application.shell })
        }
        Connections {
            target: application
            function onShellChanged() { applicationLoader.follow() }
        }
        Component.onCompleted: follow()
    }

    // Over the application: what a profile switch shows.
    Loader {
        anchors.fill: parent
        active: startup.splashDrawn
        source: "ProfileSwitchLayer.qml"
    }
}
