import QtQuick
import QtQuick.Window
import LaSorel
import LaSorel.Ui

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
    // Every control of the window, its pop-ups and dialogs included, takes the theme's colours.
    ThemePalette { target: window }
    // Controls' own tooltips take the look of ours.
    SharedToolTip {}

    // The browser's tab views live here, beneath everything, so that a tab goes on without its panel.
    WebViewHost {
        objectName: "webViewHost"
        anchors.fill: parent
        z: -1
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

    ProfileSwitchView {
        anchors.fill: parent
        visible: application.revealed && application.profileHost !== null
        switching: application.profileHost ? application.profileHost.switching : false
        label: application.profileHost ? application.profileHost.label : ""
        error: application.profileHost ? application.profileHost.error : ""
        onDismissRequested: application.profileHost.dismissError()
    }
}
