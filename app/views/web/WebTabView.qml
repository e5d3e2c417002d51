import QtQuick
import QtWebEngine

// The web view of one browser tab, driven from C++ (QtWebView). Popups open in the same view (or nowhere, for an
// output's copy of the projected page), an identification request is refused (the tab then says so), and our
// scripts run in their own world.
WebEngineView {
    id: view
    signal authenticationRefused(bool proxy)
    signal scriptDone(int token, var result)
    signal fullScreenLeft()
    property bool popups: true

    settings.playbackRequiresUserGesture: false
    // A failed load shows our own message in place of the page, not the engine's error page.
    settings.errorPageEnabled: false
    webChannelWorld: WebEngineScript.ApplicationWorld

    onNewWindowRequested: request => { if (view.popups) view.url = request.requestedUrl }
    // A page element may fill the view; leaving that state is told, whoever ended it.
    onFullScreenRequested: request => request.accept()
    onIsFullScreenChanged: if (!view.isFullScreen) view.fullScreenLeft()
    onAuthenticationDialogRequested: request => {
        request.accepted = true
        request.dialogReject()
        view.authenticationRefused(request.type === WebEngineAuthenticationDialogRequest.AuthenticationTypeProxy)
    }

    function run(script, token) {
        runJavaScript(script, WebEngineScript.ApplicationWorld, result => view.scriptDone(token, result))
    }
    function addDocumentScript(name, source, subFrames) {
        const script = WebEngine.script()
        script.name = name
        script.sourceCode = source
        script.injectionPoint = WebEngineScript.DocumentCreation
        script.worldId = WebEngineScript.ApplicationWorld
        script.runsOnSubFrames = subFrames
        view.userScripts.insert(script)
    }
}
