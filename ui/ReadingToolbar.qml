import QtQuick
import LaSorel.Ui

// The narrow vertical toolbar at the right of a reading page: the projection switches in projection usage mode,
// previous and next, and the optional listen and PDF export buttons, which slide in and out with the projection.
// Each time it is built it registers its previous and next actions as the window's projection steps, so the
// arrow keys and the remote control step the page shown last.
Rectangle {
    id: toolbar
    objectName: "readingToolbar"

    // The page's actions (functions; QML keeps names beginning with "on" for signal handlers) and the French
    // tooltips of previous and next.
    required property var previousAction
    required property var nextAction
    property string previousTooltip
    property string nextTooltip
    property var listenAction: null
    property bool listenWhileLive: false
    property var exportPdfAction: null
    // The projection as the page sees it, and its switches.
    property bool projectionMode: false
    property bool live: false
    property bool frozen: false
    property bool textHidden: false
    signal toggleProjection()
    signal toggleFreeze()
    signal toggleTextHidden()

    readonly property var entries: ReadingTools.toolbarLayout({
        projectionMode: projectionMode, live: live, frozen: frozen, textHidden: textHidden,
        hasListen: typeof listenAction === "function", listenWhileLive: listenWhileLive,
        hasExport: typeof exportPdfAction === "function"
    })
    readonly property var glyphs: ({
        toggleProjection: Glyphs.monitorPlay, toggleFreeze: Glyphs.snowflake, toggleTextHidden: Glyphs.eyeSlash,
        previous: Glyphs.caretUp, next: Glyphs.caretDown
    })

    function run(action) {
        if (action === "previous")
            toolbar.previousAction()
        else if (action === "next")
            toolbar.nextAction()
        else if (action === "toggleProjection")
            toolbar.toggleProjection()
        else if (action === "toggleFreeze")
            toolbar.toggleFreeze()
        else if (action === "toggleTextHidden")
            toolbar.toggleTextHidden()
    }

    // Pages are kept while hidden: the one shown again takes the steps back.
    function register() {
        ProjectionSteps.registerToolbar(toolbar, () => toolbar.previousAction(), () => toolbar.nextAction())
    }
    Component.onCompleted: register()
    onVisibleChanged: if (visible) register()

    implicitWidth: 60
    implicitHeight: column.implicitHeight + 16
    radius: 14
    color: Theme.panel
    border.color: Theme.border
    border.width: 1

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width

            Repeater {
                model: toolbar.entries.fixed
                Item {
                    required property var modelData
                    width: column.width
                    height: 48
                    ToolIconButton {
                        objectName: "readingTool_" + modelData.action
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 44
                        iconSize: 22
                        glyph: toolbar.glyphs[modelData.action]
                        tooltip: modelData.tooltip !== ""
                            ? Texts.tr(modelData.tooltip, Texts.revision)
                            : Texts.tr(modelData.action === "previous" ? toolbar.previousTooltip
                                                                        : toolbar.nextTooltip, Texts.revision)
                        selected: modelData.selected
                        actionable: modelData.enabled
                        onClicked: toolbar.run(modelData.action)
                    }
                }
            }
            RevealSlot {
                objectName: "readingToolSeparator"
                anchors.horizontalCenter: parent.horizontalCenter
                shown: toolbar.entries.separator
                Rectangle { width: 24; height: 1; color: Theme.border; y: 2 }
            }
            RevealSlot {
                anchors.horizontalCenter: parent.horizontalCenter
                shown: toolbar.entries.listen
                ToolIconButton {
                    objectName: "readingTool_listen"
                    size: 44
                    iconSize: 22
                    glyph: Glyphs.headphones
                    tooltip: Texts.tr("Écouter", Texts.revision)
                    onClicked: toolbar.listenAction()
                }
            }
            RevealSlot {
                anchors.horizontalCenter: parent.horizontalCenter
                shown: toolbar.entries.exportPdf
                ToolIconButton {
                    objectName: "readingTool_exportPdf"
                    size: 44
                    iconSize: 22
                    glyph: Glyphs.filePdf
                    tooltip: Texts.tr("Exporter en PDF", Texts.revision)
                    onClicked: toolbar.exportPdfAction()
                }
            }
        }
    }
}
