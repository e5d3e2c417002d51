import QtQuick
import LaSorel
import LaSorel.Ui

// What the main window holds beneath its content: the theme's colours for every control of the window (its pop-ups
// and dialogs included), the look of the controls' own tooltips, and the browser's tab views, kept here so that a
// tab goes on without its panel.
Item {
    id: base
    ThemePalette { target: base.Window.window }
    SharedToolTip {}
    WebViewHost {
        objectName: "webViewHost"
        anchors.fill: parent
    }
}
