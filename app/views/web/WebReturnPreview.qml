// The web layer of the return preview: the operator's projected tab as the browser draws it, laid out at the
// browser's view size and scaled to the preview's width from the top, on black. `model` is the return preview's.
import QtQuick
import LaSorel

Item {
    id: preview
    property var model
    readonly property size viewSize: preview.model ? preview.model.webViewSize : Qt.size(0, 0)

    clip: true

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    WebViewSource {
        id: source
        view: preview.model ? preview.model.webView : 0
    }

    ShaderEffectSource {
        objectName: "webReturnPicture"
        visible: !!source.item && preview.viewSize.width > 0 && preview.viewSize.height > 0
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: preview.width
        height: preview.viewSize.width > 0 ? preview.width * preview.viewSize.height / preview.viewSize.width : 0
        // Only once in a window: a source given to an effect outside any window is kept in it for good.
        sourceItem: preview.Window.window ? source.item : null
        sourceRect: Qt.rect(0, 0, preview.viewSize.width, preview.viewSize.height)
        live: true
        hideSource: false
        smooth: true
    }
}
