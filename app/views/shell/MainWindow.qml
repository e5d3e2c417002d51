import QtQuick
import QtQuick.Window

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
    flags: application.revealed ? Qt.Window : (Qt.Window | Qt.FramelessWindowHint)
    color: "#17181a"
    visible: true

    SplashView {
        anchors.fill: parent
        visible: !application.revealed
        label: startup.label
        fraction: startup.fraction
        version: startup.version
        error: startup.error
        onRetryRequested: startup.retry()
        onQuitRequested: startup.quit()
    }

    Loader {
        anchors.fill: parent
        active: application.loaded
        visible: application.revealed
        sourceComponent: ApplicationRoot {}
        onLoaded: startup.ready()
    }
}
