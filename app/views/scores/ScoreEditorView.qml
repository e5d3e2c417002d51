import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The score editor page: from top to bottom the ribbon, the projection bar while this score is projected, then the
// sheet with the marks panel on its right. Its keys go to the page model before the window's own; Ctrl and the
// wheel over the sheet zoom it. Without a stored score of the route's id it shows the empty state alone.
FocusScope {
    id: view
    objectName: "scoreEditorView"
    property var app
    property var arguments: ({})
    readonly property var page: app ? app.openPage("scoreEditor", [view.arguments.id || ""]) : null
    readonly property bool found: page !== null && page.found
    // The window's projection keys leave Space and the arrows to this page while it has the focus.
    readonly property bool ownsKeys: found
    function t(text) { return view.app.tr(text, view.app.textRevision) }
    Component.onDestruction: if (view.app) view.app.closePage(view.page)

    focus: true
    Keys.onPressed: (event) => {
        event.accepted = view.found && view.page.handleKey(event.key, event.modifiers, event.text,
                                                           view.Window.activeFocusItem)
    }
    // Given after the first frame, while the page is shown.
    Timer {
        id: focusLater
        interval: 0
        onTriggered: if (view.visible && !view.activeFocus) view.forceActiveFocus()
    }
    Component.onCompleted: focusLater.start()

    ScoreSheet {
        id: sheet
        controller: view.found ? view.page.controller : null
    }

    Connections {
        target: view.found ? view.page : null
        function onFocusWanted() { focusLater.restart() }
        function onRevealWanted(first, last, duration) { sheetView.revealSystems(first, last, duration, view.page) }
        function onPdfWanted() {
            pdfDialog.selectedFile = view.page.suggestedFile("pdf")
            pdfDialog.open()
        }
        function onJsonWanted() {
            jsonDialog.selectedFile = view.page.suggestedFile("json")
            jsonDialog.open()
        }
        function onPrintWanted() { printDialog.ask() }
        function onChordWanted(cell) { chordDialog.editSolfaChord(view.page.controller, cell) }
        function onPropertiesWanted() { propertiesDialog.openFor(view.page.controller) }
        function onMarksShownChanged() { ribbon.ribbon.pageStateChanged() }
    }

    EmptyState {
        objectName: "scoreNotFound"
        visible: !view.found
        anchors.centerIn: parent
        glyph: Glyphs.musicNotes
        title: view.t("Partition introuvable")
        PrimaryButton {
            objectName: "backToScores"
            anchors.top: parent.bottom
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t("Retour au répertoire")
            onClicked: view.app.go("/partitions")
        }
    }

    ColumnLayout {
        visible: view.found
        anchors.fill: parent
        spacing: 0

        ScoreRibbonView {
            id: ribbon
            Layout.fillWidth: true
            app: view.app
            controller: view.found ? view.page.controller : null
            actions: view.found ? view.page : null
            projectionMode: view.found && view.page.projectionMode
            projected: view.found && view.page.projected
            playOnly: view.found && view.page.locked
            onToggleProjection: view.page.toggleProjection()
            onShowShortcuts: shortcutsDialog.open()
        }
        ProjectionBar {
            objectName: "projectionBar"
            visible: view.found && view.page.projected
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            page: view.page
            app: view.app
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ScoreSheetView {
                    id: sheetView
                    objectName: "scoreSheetView"
                    anchors.fill: parent
                    sheet: sheet
                    backgroundHandler: () => view.page.background()
                }
                // Ctrl and the wheel zoom; any other wheel turn goes on to the sheet, which scrolls.
                MouseArea {
                    objectName: "sheetWheel"
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => { wheel.accepted = view.page.wheel(wheel.angleDelta.y, wheel.modifiers) }
                }
            }
            SolfaMarksPanel {
                visible: view.found && view.page.marksShown
                Layout.fillHeight: true
                controller: view.found && view.page.marksShown ? view.page.controller : null
                closeAction: () => view.page.toggleMarks()
            }
        }
    }

    FileDialog {
        id: pdfDialog
        fileMode: FileDialog.SaveFile
        nameFilters: ["PDF (*.pdf)"]
        defaultSuffix: "pdf"
        onAccepted: if (view.page) view.page.exportPdfTo(selectedFile.toString())
    }
    FileDialog {
        id: jsonDialog
        fileMode: FileDialog.SaveFile
        nameFilters: ["JSON (*.json)"]
        defaultSuffix: "json"
        onAccepted: if (view.page) view.page.exportJsonTo(selectedFile.toString())
    }
    PrintDialog {
        id: printDialog
        objectName: "printDialog"
        page: view.page
        app: view.app
        onExportWanted: view.page.exportPdf()
        onClosed: focusLater.restart()
    }
    PropertiesDialog {
        id: propertiesDialog
        app: view.app
        onClosed: focusLater.restart()
    }
    SolfaChordDialog {
        id: chordDialog
        onClosed: focusLater.restart()
    }
    ShortcutsDialog {
        id: shortcutsDialog
        objectName: "editorShortcutsDialog"
        app: view.app
        heading: "Raccourcis de l'éditeur"
        rows: view.found ? view.page.shortcuts : []
        width: Math.min(560, parent ? parent.width - 48 : 560)
        listWidth: width - leftPadding - rightPadding
        keyWidth: 210
        monospaceKeys: true
        onClosed: focusLater.restart()
    }
}
