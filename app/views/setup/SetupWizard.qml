import QtQuick
import QtQuick.Controls
import LaSorel.Ui
import LaSorel

// The first-run set-up: a card with the step header, the page of the current step and the footer. The moves
// and the buttons' states come from the wizard's model; the pages only show and forward choices.
Item {
    id: setupRoot
    objectName: "setupWizard"
    property var app
    readonly property var model: app.openPage("setupWizard")
    function t(text, values) { return setupRoot.app.tr(text, setupRoot.app.textRevision, values || {}) }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        Rectangle {
            width: parent.width * 1.2
            height: width
            x: -width * 0.35
            y: -height * 0.45
            radius: width / 2
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) }
                GradientStop { position: 0.5; color: "transparent" }
            }
        }
    }

    WindowStrip {
        id: strip
        anchors { left: parent.left; right: parent.right; top: parent.top }
        app: setupRoot.app
    }

    Rectangle {
        id: card
        objectName: "setupCard"
        anchors.centerIn: area
        width: Math.min(940, area.width)
        height: Math.min(660, area.height)
        color: Theme.panel
        radius: 24
        border.color: Theme.border
        border.width: 1
        clip: true

        SetupHeader {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top }
            wizard: setupRoot
        }

        Item {
            id: pages
            objectName: "setupPages"
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top }
            clip: true
            property Item current: null

            function show() {
                // A move while the last one still plays: the page that was leaving goes at once, so that no
                // page stays behind, stopped half faded.
                if (leave.running) {
                    leave.stop()
                    leave.target.destroy()
                }
                const previous = current
                // Each page is compiled when first shown: the wizard opens without the later pages' views.
                const component = Qt.createComponent(Qt.resolvedUrl(pageFiles[setupRoot.model.step]))
                const properties = { wizard: setupRoot, width: pages.width, height: pages.height, opacity: 0 }
                if (setupRoot.model.step === "discover")
                    properties.slide = setupRoot.model.slide
                current = component.createObject(pages, properties)
                current.objectName = "setupPage_" + setupRoot.model.pageKey
                const direction = setupRoot.model.forward ? 1 : -1
                current.x = direction * pages.width * 0.06
                enter.target = current
                enter.restart()
                if (previous) {
                    leave.target = previous
                    leave.to = -direction * pages.width * 0.06
                    leave.restart()
                }
            }
            readonly property var pageFiles: ({
                welcome: "SetupWelcomePage.qml", discover: "SetupDiscoverPage.qml", account: "SetupAccountPage.qml",
                usage: "SetupUsagePage.qml", screens: "SetupScreensPage.qml", contents: "SetupContentsPage.qml",
                ready: "SetupReadyPage.qml"
            })
            onWidthChanged: if (current) current.width = width
            onHeightChanged: if (current) current.height = height
            Component.onCompleted: show()
            Connections {
                target: setupRoot.model
                function onMoved() { pages.show() }
            }
            ParallelAnimation {
                id: enter
                property Item target
                NumberAnimation { target: enter.target; property: "x"; to: 0; duration: 320; easing.type: Easing.OutCubic }
                NumberAnimation { target: enter.target; property: "opacity"; to: 1; duration: 320; easing.type: Easing.OutCubic }
            }
            SequentialAnimation {
                id: leave
                property Item target
                property real to
                ParallelAnimation {
                    NumberAnimation { target: leave.target; property: "x"; to: leave.to; duration: 320; easing.type: Easing.InCubic }
                    NumberAnimation { target: leave.target; property: "opacity"; to: 0; duration: 320; easing.type: Easing.InCubic }
                }
                ScriptAction { script: if (leave.target && leave.target !== pages.current) leave.target.destroy() }
            }
        }

        SetupFooter {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            wizard: setupRoot
        }
    }

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom
                  leftMargin: 24; rightMargin: 24; bottomMargin: 24 }
    }

}
