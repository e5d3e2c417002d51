import QtQuick
import QtQuick.Shapes
import LaSorel
import LaSorel.Ui

// The frame around every framed page: the navigation rail, the window strip and the page panel under a glow.
// A page that keeps its identity across locations is kept and given the new location's arguments.
Item {
    id: shell
    objectName: "appShell"
    property var app
    readonly property var router: app.router
    // What a page whose content comes with a later version says in its place.
    readonly property string laterNote: app.tr("Cette page arrive dans une prochaine version de {app}.", app.textRevision,
                                               { app: "La Sorel" })

    // The glow anchored at the top-left corner, stretched 0.8 across and 1.7 down.
    Shape {
        width: parent.width
        height: parent.height
        transform: Scale { xScale: 0.8; yScale: 1.7 }
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: 0; centerY: 0; focalX: 0; focalY: 0
                centerRadius: 0.95 * Math.max(shell.width, shell.height)
                GradientStop { position: 0; color: Theme.dark ? "#FF1F4A4A" : "#FFC3E0DF" }
                GradientStop { position: 0.3; color: Theme.dark ? "#A01C3C3D" : "#A0CCE2E3" }
                GradientStop { position: 0.62; color: Theme.dark ? "#401A2D2E" : "#40D6E3EC" }
                GradientStop { position: 1; color: Theme.dark ? "#0017181A" : "#00E6EBF3" }
            }
            PathLine { x: shell.width; y: 0 }
            PathLine { x: shell.width; y: shell.height }
            PathLine { x: 0; y: shell.height }
            PathLine { x: 0; y: 0 }
        }
    }

    NavRail {
        id: rail
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        visible: shell.router.framed
        app: shell.app
    }

    WindowStrip {
        id: strip
        anchors { left: shell.router.framed ? rail.right : parent.left; right: parent.right; top: parent.top }
        visible: shell.router.framed
        app: shell.app
    }

    Rectangle {
        id: panel
        objectName: "pagePanel"
        anchors {
            left: shell.router.framed ? rail.right : parent.left
            right: parent.right
            top: shell.router.framed ? strip.bottom : parent.top
            bottom: parent.bottom
            rightMargin: shell.router.framed ? 8 : 0
            bottomMargin: shell.router.framed ? 8 : 0
        }
        radius: shell.router.framed ? 16 : 0
        color: shell.router.framed ? Theme.panel : Theme.background
        clip: true

        // The panel's inside again, square and without antialiasing, clear of its rounded and smoothed edges: the
        // scene graph draws it as opaque, so the glow and the panel beneath it are not shaded again at every frame
        // over most of the window (the panel alone, smoothed, is blended).
        Rectangle {
            anchors {
                fill: parent
                leftMargin: 2
                rightMargin: 2
                topMargin: parent.radius + 2
                bottomMargin: parent.radius + 2
            }
            color: parent.color
            antialiasing: false
        }

        // The account restore, above the page while it runs or after it failed.
        CloudSyncBanner {
            id: syncBanner
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: implicitHeight
            app: shell.app
        }
        // Content updates waiting or being applied, above the page.
        UpdateBanner {
            id: updateBanner
            anchors { left: parent.left; right: parent.right; top: syncBanner.bottom }
            height: shell.router.framed ? implicitHeight : 0
            visible: shown && height > 0
            app: shell.app
        }
        Loader {
            id: page
            objectName: "page"
            property string identity: ""
            anchors { left: parent.left; right: parent.right; top: updateBanner.bottom; bottom: playerBar.top }
            // The return preview in its corner keeps a column of its own at the right of the page and of the
            // player bars below it: no control lies under it.
            anchors.rightMargin: returnOverlay.room
            active: false
        }
        // The message player, below the page while a message is loaded.
        PlayerBar {
            id: playerBar
            anchors { left: parent.left; right: parent.right; bottom: audioMiniBar.top; rightMargin: returnOverlay.room }
            height: implicitHeight
            app: shell.app
        }
        // The library audio player follows the operator on the pages outside the media screen.
        LibraryAudioMiniBar {
            id: audioMiniBar
            anchors { left: parent.left; right: parent.right; bottom: videoMiniBar.top; rightMargin: returnOverlay.room }
            height: !shell.router.location.startsWith("/mediatheque") ? implicitHeight : 0
            visible: shown && height > 0
            app: shell.app
            onOpened: shell.app.openLibraryAudios()
        }
        LibraryVideoMiniBar {
            id: videoMiniBar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; rightMargin: returnOverlay.room }
            height: !shell.router.location.startsWith("/mediatheque") ? implicitHeight : 0
            visible: shown && height > 0
            app: shell.app
            onOpened: shell.app.openLibraryVideos()
        }
        // The return preview of the outputs, above the page.
        ReturnWindowOverlay {
            id: returnOverlay
            anchors.fill: parent
            z: 1
            app: shell.app
        }
        // The page of each route's page name, as its file and the properties it is made with; a name without a
        // page yet shows the placeholder. Pages are loaded from their files on first use, so that the frame starts
        // without compiling the pages it does not show.
        readonly property var pages: ({
            "SetupWizard": ["../setup/SetupWizard.qml", shell.appOnly],
            "AccountGateView": ["AccountGateView.qml", shell.appOnly],
            "CategoryView": ["CategoryView.qml", shell.titled],
            "LibraryView": ["../library/LibraryView.qml", shell.titled],
            "SearchView": ["../search/SearchView.qml", shell.appOnly],
            "AnnotationsView": ["../annotations/AnnotationsView.qml", shell.appOnly],
            "SettingsView": ["../settings/SettingsView.qml", shell.withArguments],
            "AgendaView": ["../agendas/AgendaView.qml", shell.appOnly],
            "AnnouncementsView": ["../announcements/AnnouncementsView.qml", shell.appOnly],
            "MediaView": ["../media/MediaView.qml", shell.appOnly],
            "PresentationView": ["../reader/PresentationView.qml", shell.withArguments],
            "ScoresView": ["../scores/ScoresView.qml", shell.appOnly],
            "ScoreEditorView": ["../scores/ScoreEditorView.qml", shell.withArguments],
            "TemplateEditorView": ["../templates/TemplateEditorView.qml", () => Object.assign(shell.withArguments(), {
                title: Qt.binding(() => shell.app.tr(shell.router.title, shell.app.textRevision)),
                note: Qt.binding(() => shell.laterNote)
            })],
        })
        readonly property var placeholderPage: ["PlaceholderPage.qml", () => ({
            title: Qt.binding(() => shell.app.tr(shell.router.title, shell.app.textRevision)),
            note: Qt.binding(() => shell.laterNote),
            pageName: Qt.binding(() => shell.router.page),
            arguments: Qt.binding(() => shell.router.arguments)
        })]
    }

    // The properties a page is made with: the root, and bound to the location its arguments and title.
    function appOnly() { return { app: shell.app } }
    function withArguments() { return { app: shell.app, arguments: Qt.binding(() => shell.router.arguments) } }
    function titled() { return Object.assign(withArguments(), { title: Qt.binding(() => shell.router.title) }) }

    function showPage() {
        if (page.active && page.identity === router.identity)
            return
        page.active = false
        page.identity = router.identity
        // Set here rather than bound: a page that changes the location while it is made would otherwise
        // re-enter the binding that is making it.
        const [file, properties] = panel.pages[router.page] ?? panel.placeholderPage
        page.source = ""
        page.active = true
        page.setSource(Qt.resolvedUrl(file), properties())
    }
    Connections {
        target: shell.router
        function onChanged() { shell.showPage() }
    }
    // The frame takes the keyboard focus when shown, so that its keys work without a click; a key that the
    // focused control leaves unhandled (a text field keeps its own) reaches the frame's key map.
    Component.onCompleted: {
        showPage()
        forceActiveFocus()
        scheduleTour()
    }
    onVisibleChanged: if (visible) forceActiveFocus()
    focus: true
    // The arrow keys that step a live projection are taken by the window before they reach any control.
    Keys.onPressed: (event) => { event.accepted = shell.app.handleKey(event.key, event.modifiers) }

    // A requested tour starts after the frame's next frame, while the frame is shown.
    TourOverlay {
        id: tourOverlay
        anchors.fill: parent
        z: 100
        app: shell.app
    }
    function scheduleTour() {
        if (!shell.app.tourRequested)
            return
        afterFrame.enabled = true
        if (shell.Window.window)
            shell.Window.window.update()
    }
    Connections {
        id: afterFrame
        enabled: false
        target: shell.Window.window
        function onFrameSwapped() {
            afterFrame.enabled = false
            shell.app.tourStarted()
            if (shell.visible && shell.router.framed)
                tourOverlay.begin()
        }
    }
    Connections {
        target: shell.app
        function onTourRequestChanged() { shell.scheduleTour() }
        function onAiDesignDialogRequested(model) {
            shell.made(aiDesignDialog, "../templates/AiDesignDialog.qml").show(model)
        }
    }
    // The frame's dialogs are made the first time they are asked for: the frame starts without them. Each loader
    // fills the frame, which the dialog is placed in.
    function made(loader, file, properties) {
        if (!loader.item)
            loader.setSource(Qt.resolvedUrl(file), properties ?? {})
        return loader.item
    }
    Loader { id: aiDesignDialog; anchors.fill: parent }
    Connections {
        target: tourOverlay
        function onVisibleChanged() { if (!tourOverlay.visible) shell.forceActiveFocus() }
    }

    Loader { id: stageMessage; anchors.fill: parent }
    Loader { id: shortcuts; anchors.fill: parent }
    Loader { id: screensDialog; anchors.fill: parent }
    Loader { id: feedbackDialog; anchors.fill: parent }
    Loader { id: whatsNewDialog; anchors.fill: parent }
    // The feedback dialog opens on a picture of the page area, 1,920 pixels wide where the display allows.
    function grabPage() {
        const ratio = shell.app.support.screenshotRatio(panel.width, Screen.devicePixelRatio)
        const grabbing = panel.visible && panel.width > 0 && panel.grabToImage(
            (result) => shell.app.support.openFeedback(result.image),
            Qt.size(Math.round(panel.width * ratio), Math.round(panel.height * ratio)))
        if (!grabbing)
            shell.app.support.openFeedback(null)
    }
    Connections {
        target: shell.app.support
        function onScreenshotRequested() { shell.grabPage() }
        function onFeedbackDialogOpened(model) {
            shell.made(feedbackDialog, "../support/FeedbackDialog.qml", shell.appOnly()).show(model)
        }
        function onWhatsNewDialogOpened(model) {
            shell.made(whatsNewDialog, "../support/WhatsNewDialog.qml", shell.appOnly()).show(model)
        }
    }
    Connections {
        target: shell.app.actions
        function onStageMessageRequested(current, stageOutput) {
            shell.made(stageMessage, "StageMessageDialog.qml", shell.appOnly()).ask(current, stageOutput)
        }
        function onShortcutsHelpRequested() { shell.made(shortcuts, "ShortcutsDialog.qml", shell.appOnly()).open() }
        function onScreensDialogRequested() {
            shell.made(screensDialog, "../screens/ScreensDialog.qml").show(shell.app.openPage("screensDialog"))
        }
    }
}
