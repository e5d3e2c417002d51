import QtQuick
import LaSorel

// The editor's sheet in the layout the controller chooses (`ScoreViewMode`): vertical, page or line.
Item {
    id: root

    property ScoreSheet sheet
    // The page's `_background`, for a tap on the sheet that no control takes.
    property var backgroundHandler: null
    readonly property Item current: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: !root.sheet ? null
                       : root.sheet.mode === "page" ? pageSheet
                       : root.sheet.mode === "horizontal" ? lineSheet : verticalSheet
    }
    Component { id: verticalSheet; VerticalSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
    Component { id: pageSheet; PageSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
    Component { id: lineSheet; LineSheet { sheet: root.sheet; backgroundHandler: root.backgroundHandler } }
}
