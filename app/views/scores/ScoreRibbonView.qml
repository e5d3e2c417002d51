import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The command band at the top of the score editor page: the title row (back, tabs, number and title, the linked
// song, the save indicator, quick play) over the tool band of the shown tab. Everything it shows is the
// `ScoreRibbon`'s; the page gives its controller, its actions and its inputs, and hears what it alone does.
Column {
    id: view
    objectName: "scoreRibbon"
    property var app: null
    property QtObject controller
    // The page's `EditorActions`.
    property QtObject actions
    property bool projectionMode: false
    property bool projected: false
    property bool playOnly: false
    readonly property alias ribbon: scoreRibbon
    signal toggleProjection()
    signal showShortcuts()

    ScoreRibbon {
        id: scoreRibbon
        controller: view.controller
        actions: view.actions
        projectionMode: view.projectionMode
        projected: view.projected
        playOnly: view.playOnly
        language: view.app ? view.app.language : "fr"
        textRevision: view.app ? view.app.textRevision : 0
        onNavigate: (route) => { if (view.app) view.app.go(route) }
        onToggleProjectionRequested: view.toggleProjection()
        onShortcutsRequested: view.showShortcuts()
        onChordRequested: (cell) => chordDialog.editSolfaChord(view.controller, cell)
    }
    SolfaChordDialog { id: chordDialog }

    Rectangle {
        width: view.width
        height: 40
        color: Theme.panel
        Row {
            id: titleRow
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 8
            spacing: 6
            ToolIconButton {
                objectName: "ribbonBack"
                anchors.verticalCenter: parent.verticalCenter
                size: 32
                glyph: Glyphs.arrowLeft
                tooltip: scoreRibbon.text("Répertoire des partitions")
                onClicked: scoreRibbon.tap("file.close")
            }
            Repeater {
                model: scoreRibbon.tabs
                RibbonTabButton {
                    required property var modelData
                    objectName: "ribbonTab:" + modelData.name
                    label: modelData.text
                    selected: modelData.selected
                    onClicked: scoreRibbon.chooseTab(modelData.name)
                }
            }
            InlineField {
                id: numberField
                objectName: "ribbonNumber"
                anchors.verticalCenter: parent.verticalCenter
                fieldWidth: 44
                hint: scoreRibbon.text("N°")
                value: scoreRibbon.number
                font.bold: true
                font.pixelSize: 14
                color: Theme.accent
                onEdited: (text) => scoreRibbon.setNumber(text)
                HoverHandler { id: numberHover }
                PlainToolTip { visible: numberHover.hovered; text: scoreRibbon.text("Numéro du cantique") }
            }
            InlineField {
                objectName: "ribbonTitle"
                anchors.verticalCenter: parent.verticalCenter
                fieldWidth: 300
                hint: scoreRibbon.text("Titre")
                value: scoreRibbon.title
                font.bold: true
                font.pixelSize: 14
                color: Theme.text
                onEdited: (text) => scoreRibbon.setTitle(text)
            }
            Item {
                // The rest of the row's width, after the title.
                width: Math.max(0, titleRow.width - x - trailing.width - titleRow.spacing)
                height: 1
            }
            Row {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                LinkedSongButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: scoreRibbon.hasSongLink && shown
                    app: view.app
                    songbook: scoreRibbon.songbook
                    songGuid: scoreRibbon.songGuid
                }
                Text {
                    objectName: "ribbonSave"
                    anchors.verticalCenter: parent.verticalCenter
                    text: scoreRibbon.saveText
                    textFormat: Text.PlainText
                    color: scoreRibbon.saveKind === "failed" ? Theme.error
                         : scoreRibbon.saveKind === "pending" ? Theme.muted : "#FF2E7D32"
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    HoverHandler { id: saveHover }
                    PlainToolTip { visible: saveHover.hovered && scoreRibbon.saveTooltip !== ""; text: scoreRibbon.saveTooltip }
                }
                QuickPlay {
                    anchors.verticalCenter: parent.verticalCenter
                    ribbon: scoreRibbon
                }
            }
        }
    }
    Rectangle { width: view.width; height: 1; color: Theme.border }
    Rectangle {
      width: view.width
      height: 116
      color: Theme.surface
      Flickable {
        objectName: "ribbonBand"
        anchors.fill: parent
        contentWidth: band.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        Row {
            id: band
            height: parent.height
            Repeater {
                model: scoreRibbon.groups
                RibbonGroup {
                    required property var modelData
                    group: modelData
                    ribbon: scoreRibbon
                    height: band.height
                }
            }
        }
      }
    }
    Rectangle { width: view.width; height: 1; color: Theme.border }
}
