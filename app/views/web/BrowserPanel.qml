import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The media page's web browser: the tab strip, the navigation bar with the projection buttons, the favourites, a
// loading line and the active tab's page, which moves here from the main window's host while the panel lives.
// Every control and shortcut goes through the panel's model; page texts are shown as plain text.
FocusScope {
    id: panel
    objectName: "browserPanel"
    property var app
    // Made with the panel and gone with it: the browser counts the panel as shown meanwhile.
    readonly property var model: app.newBrowserPanel(panel)
    readonly property bool live: model !== null && model.open
    function t(text, values) { return panel.app.tr(text, panel.app.textRevision, values || {}) }
    // Submitting the address field or opening a favourite: the field lets the focus go.
    function go(text) {
        panel.model.go(text)
        page.forceActiveFocus()
    }

    component BarIcon: ToolIconButton {
        property var run: null
        // Whether the action applies now.
        property bool allowed: true
        actionable: run !== null && allowed
        onClicked: if (run) run()
    }
    component Message: Item {
        id: message
        property string glyph: Glyphs.globe
        property string title
        property string text
        property string buttonText
        signal pressed()
        Column {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 64)
            spacing: 8
            GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: message.glyph; size: 36 }
            Text {
                objectName: "browserMessageTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: message.title !== ""
                text: message.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "browserMessageText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, panel.width - 64)
                text: message.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 8; visible: message.buttonText !== "" }
            PrimaryButton {
                objectName: "browserMessageButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: message.buttonText !== ""
                text: message.buttonText
                onClicked: message.pressed()
            }
        }
    }
    component TabChip: AbstractButton {
        id: chip
        required property var modelData
        objectName: "browserTab:" + modelData.id
        readonly property bool active: modelData.active
        readonly property bool projected: modelData.projected
        width: Math.max(90, Math.min(200, implicitWidth))
        implicitWidth: contentItem.implicitWidth + 16
        height: 34
        hoverEnabled: true
        background: Rectangle {
            radius: 8
            color: chip.active ? Theme.accentSoft : "transparent"
            border.width: chip.projected || chip.active ? 1 : 0
            border.color: chip.projected ? Theme.accent : Theme.border
        }
        contentItem: RowLayout {
            spacing: 6
            GlyphIcon {
                objectName: "tabMark"
                readonly property string mark: chip.modelData.mark
                glyph: mark === "projected" ? Glyphs.monitor
                     : mark === "playing" ? Glyphs.speakerHigh
                     : mark === "sleeping" ? Glyphs.moon
                     : mark === "loading" ? Glyphs.arrowClockwise : Glyphs.globe
                filled: mark === "projected"
                size: 14
                color: mark === "projected" || mark === "playing" ? Theme.accent : Theme.muted
            }
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: 140
                text: chip.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: chip.active ? Font.DemiBold : Font.Normal
                color: chip.modelData.sleeping && !chip.active ? Theme.muted : Theme.text
            }
            ToolIconButton {
                objectName: "tabClose"
                size: 26
                iconSize: 14
                glyph: Glyphs.clear
                tooltip: panel.t(chip.projected ? "Fermer l'onglet (la page quitte les écrans)" : "Fermer l'onglet (Ctrl+W)")
                onClicked: panel.model.closeTab(chip.modelData.id)
            }
        }
        // Page titles come from the sites: plain text, never markup that would fetch an address.
        PlainToolTip { visible: chip.hovered; delay: 500; text: chip.modelData.tooltip }
        onClicked: panel.model.selectTab(modelData.id)
        TapHandler {
            acceptedButtons: Qt.MiddleButton
            onTapped: panel.model.closeTab(chip.modelData.id)
        }
    }
    component Tabs: RowLayout {
        spacing: 8
        ListView {
            objectName: "browserTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            orientation: ListView.Horizontal
            spacing: 4
            clip: true
            model: panel.model.tabs
            delegate: TabChip {}
            footer: BarIcon {
                objectName: "browserNewTab"
                glyph: Glyphs.plus
                size: 34
                tooltip: panel.t("Nouvel onglet (Ctrl+T)")
                run: () => panel.model.newTab()
            }
        }
        Button {
            objectName: "browserCloseAll"
            flat: true
            font.pixelSize: 12
            palette.buttonText: Theme.muted
            text: panel.t("Fermer le navigateur")
            ToolTip.visible: hovered
            ToolTip.text: panel.t("Tous les onglets et la page projetée sont fermés, le moteur web est libéré")
            onClicked: panel.model.closeBrowser()
        }
    }
    component Zoom: Row {
        BarIcon {
            objectName: "browserZoomOut"
            glyph: Glyphs.minus
            tooltip: panel.t("Zoom arrière")
            allowed: panel.model.canZoomOut
            run: () => panel.model.zoomOut()
        }
        AbstractButton {
            objectName: "browserZoomLabel"
            width: 46
            height: 36
            contentItem: Text {
                objectName: "browserZoomText"
                text: panel.model.zoomLabel
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.text
            }
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: panel.t("Taille réelle")
            onClicked: panel.model.zoomReset()
        }
        BarIcon {
            objectName: "browserZoomIn"
            glyph: Glyphs.plus
            tooltip: panel.t("Zoom avant")
            allowed: panel.model.canZoomIn
            run: () => panel.model.zoomIn()
        }
    }
    component OptionEntry: SorelMenuItem {
        property string option
        objectName: "browserOption:" + option
        markable: true
        marked: panel.model.switches[option] === true
        onTriggered: panel.model.toggle(option)
    }
    component Heading: SorelMenuItem {
        enabled: false
        height: 28
        font.pixelSize: 12
    }
    component Options: BarIcon {
        objectName: "browserOptions"
        glyph: Glyphs.gear
        tooltip: panel.t("Options du navigateur et de la projection")
        run: () => optionsMenu.open()
        SorelMenu {
            id: optionsMenu
            objectName: "browserOptionsMenu"
            y: parent.height
            enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 90 } }
            exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 60 } }
            Heading { text: panel.t("Projection") }
            OptionEntry { option: "hideCursor"; text: panel.t("Masquer le curseur sur la projection") }
            OptionEntry { option: "fitWidth"; text: panel.t("Même cadrage que mon écran (ajusté à la largeur)") }
            Instantiator {
                model: panel.model.projectionZooms
                delegate: SorelMenuItem {
                    required property var modelData
                    objectName: "browserProjectionZoom:" + modelData.value
                    text: modelData.label
                    markable: true
                    marked: modelData.ticked
                    onTriggered: panel.model.setProjectionZoom(modelData.value)
                }
                // After the fit-width entry, in order.
                onObjectAdded: (index, entry) => optionsMenu.insertItem(3 + index, entry)
                onObjectRemoved: (index, entry) => optionsMenu.removeItem(entry)
            }
            OptionEntry { option: "followScroll"; text: panel.t("Les écrans suivent le défilement") }
            OptionEntry { option: "syncMedia"; text: panel.t("Vidéos synchronisées (lecture, pause, plein écran)") }
            SorelMenuItem { divider: true }
            Heading { text: panel.t("Page") }
            OptionEntry { option: "muted"; text: panel.t("Couper le son de la page") }
            OptionEntry { option: "invert"; text: panel.t("Mode sombre (couleurs inversées)") }
            SorelMenuItem {
                objectName: "browserSetHome"
                text: panel.t("Définir comme page d'accueil")
                enabled: panel.model.url !== ""
                onTriggered: panel.model.setHome()
            }
            SorelMenuItem { divider: true }
            SorelMenuItem {
                objectName: "browserSettings"
                text: panel.t("Paramètres du navigateur…")
                onTriggered: panel.app.go("/parametres?page=navigateur")
            }
            SorelMenuItem {
                objectName: "browserCloseEntry"
                text: panel.t("Fermer le navigateur")
                onTriggered: panel.model.closeBrowser()
            }
        }
    }
    component Favorites: ListView {
        objectName: "browserFavorites"
        height: 34
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        leftMargin: 16
        rightMargin: 16
        model: panel.model.favorites
        delegate: AbstractButton {
            id: favorite
            required property var modelData
            required property int index
            objectName: "browserFavorite:" + index
            height: 34
            hoverEnabled: true
            contentItem: Row {
                spacing: 6
                GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: Glyphs.bookmark; size: 14; color: Theme.accent }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 180)
                    text: favorite.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.text
                }
            }
            PlainToolTip { visible: favorite.hovered; text: favorite.modelData.tooltip }
            onClicked: panel.go(modelData.url)
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: panel.model.removeFavorite(favorite.index)
            }
        }
    }
    component PageArea: Rectangle {
        radius: 12
        color: Theme.background
        border.width: panel.model.activeProjected ? 2 : 1
        border.color: panel.model.activeProjected ? Theme.accent : Theme.border
        clip: true
        Message {
            objectName: "browserError"
            anchors.fill: parent
            visible: panel.model.error !== ""
            glyph: Glyphs.warning
            text: panel.model.error
        }
        BusyIndicator {
            objectName: "browserWaiting"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: panel.model.error === "" && panel.model.activeView === 0
            running: visible
        }
        WebPageSlot {
            id: slot
            objectName: "browserPage"
            anchors.fill: parent
            anchors.margins: parent.border.width
            visible: panel.model.error === "" && panel.model.activeView !== 0
            view: visible ? panel.model.activeView : 0
            interactive: !panel.model.mouseLocked
            onWidthChanged: report.restart()
            onHeightChanged: report.restart()
            Component.onCompleted: report.restart()
            // Once the layout settled: a window being resized reports its last size only.
            Timer {
                id: report
                interval: 0
                onTriggered: if (slot.width > 0 && slot.height > 0) panel.model.setViewSize(slot.width, slot.height)
            }
        }
        Rectangle {
            anchors.fill: slot
            visible: slot.visible && panel.model.loadError.title !== undefined
            color: Theme.background
            Message {
                objectName: "browserLoadError"
                anchors.fill: parent
                glyph: panel.model.loadError.retry === true ? Glyphs.wifiSlash : Glyphs.warning
                title: panel.model.loadError.title || ""
                text: panel.model.loadError.text || ""
                buttonText: panel.t("Réessayer")
                onPressed: panel.model.retry()
            }
        }
    }

    Message {
        objectName: "browserClosed"
        anchors.fill: parent
        visible: panel.model !== null && !panel.model.open && panel.model.error === ""
        text: panel.t("Navigateur fermé.")
        buttonText: panel.t("Ouvrir le navigateur")
        onPressed: panel.model.newTab()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: panel.live || (panel.model !== null && panel.model.error !== "")
        spacing: 0
        Tabs {
            visible: panel.live
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }
        RowLayout {
            objectName: "browserBar"
            visible: panel.live
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 2
            BarIcon {
                objectName: "browserBack"
                glyph: Glyphs.arrowLeft
                tooltip: panel.t("Précédente (Alt+←)")
                allowed: panel.model.canBack
                run: () => panel.model.back()
            }
            BarIcon {
                objectName: "browserForward"
                glyph: Glyphs.arrowRight
                tooltip: panel.t("Suivante (Alt+→)")
                allowed: panel.model.canForward
                run: () => panel.model.forward()
            }
            BarIcon {
                objectName: panel.model.loading ? "browserStop" : "browserReload"
                glyph: panel.model.loading ? Glyphs.clear : Glyphs.arrowClockwise
                tooltip: panel.t(panel.model.loading ? "Arrêter le chargement" : "Actualiser (F5)")
                allowed: panel.model.loading || panel.model.ready
                run: () => panel.model.loading ? panel.model.stopLoading() : panel.model.reload()
            }
            BarIcon {
                objectName: "browserHome"
                glyph: Glyphs.house
                tooltip: panel.t("Page d'accueil")
                allowed: panel.model.ready
                run: () => panel.model.home()
            }
            TextField {
                id: address
                objectName: "browserAddress"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                font.pixelSize: 13
                leftPadding: 36
                rightPadding: 40
                placeholderText: panel.t("Rechercher ou saisir une adresse (Ctrl+L)")
                background: Rectangle {
                    radius: height / 2
                    color: Theme.surface
                    border.width: address.activeFocus ? 2 : 1
                    border.color: address.activeFocus ? Theme.accent : Theme.border
                }
                // Follows the active tab's address while the operator is not typing in it.
                readonly property string tabUrl: panel.model.url
                onTabUrlChanged: if (!activeFocus) text = tabUrl
                Component.onCompleted: text = tabUrl
                onActiveFocusChanged: if (!activeFocus && text !== tabUrl) text = tabUrl
                onAccepted: panel.go(text)
                TapHandler {
                    onTapped: if (address.selectedText === "") address.selectAll()
                }
                GlyphIcon {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    glyph: panel.model.secure ? Glyphs.lock : Glyphs.globe
                    size: 16
                }
                ToolIconButton {
                    objectName: "browserStar"
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    size: 30
                    glyph: Glyphs.star
                    selected: panel.model.favorite
                    actionable: panel.model.url !== ""
                    tooltip: panel.t(panel.model.favorite ? "Retirer des favoris" : "Ajouter aux favoris")
                    onClicked: panel.model.toggleFavorite()
                }
            }
            Zoom {}
            Options {}
            BarIcon {
                objectName: "browserMouseLock"
                glyph: Glyphs.lock
                selected: panel.model.mouseLocked
                tooltip: panel.t(panel.model.mouseLocked
                                 ? "Souris bloquée sur la page : cliquez pour débloquer la souris (Ctrl+Maj+L)"
                                 : "Bloquer la souris sur la page (Ctrl+Maj+L)")
                run: () => panel.model.toggleMouseLock()
            }
            BarIcon {
                objectName: "browserHold"
                visible: panel.model.activeProjected
                glyph: Glyphs.pushPin
                selected: panel.model.held
                tooltip: panel.t(panel.model.held
                                 ? "Page retenue sur les écrans : cliquez pour y envoyer la page actuelle"
                                 : "Retenir la page projetée (naviguer ailleurs sans changer les écrans)")
                run: () => panel.model.toggleHeld()
            }
            PrimaryButton {
                objectName: "browserProject"
                danger: panel.model.activeProjected
                enabled: panel.model.activeProjected || (panel.model.ready && panel.model.url !== "")
                text: panel.model.activeProjected ? panel.t("Retirer de l'écran")
                    : panel.model.anyProjected ? panel.t("Projeter cet onglet") : panel.t("Projeter")
                onClicked: panel.model.activeProjected ? panel.model.stopProjection() : panel.model.startProjection()
            }
        }
        Favorites {
            visible: panel.live && panel.model.favorites.length > 0
            Layout.fillWidth: true
            Layout.topMargin: 4
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            Layout.topMargin: 4
            visible: panel.live
            ProgressBar {
                objectName: "browserProgress"
                anchors.fill: parent
                visible: panel.model.loading
                indeterminate: true
            }
        }
        PageArea {
            id: page
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            Layout.bottomMargin: 16
        }
    }

    // While the focus is inside the panel and a tab is open.
    Shortcut { sequence: "Ctrl+T"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.newTab() }
    Shortcut { sequence: "Ctrl+W"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.closeActive() }
    Shortcut { sequence: "Ctrl+Tab"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.cycleTab(1) }
    Shortcut { sequence: "Ctrl+Shift+Tab"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.cycleTab(-1) }
    Shortcut { sequence: "F5"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.reload() }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: panel.live && panel.activeFocus
        onActivated: { address.forceActiveFocus(); address.selectAll() }
    }
    Shortcut { sequence: "Alt+Left"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.back() }
    Shortcut { sequence: "Alt+Right"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.forward() }
    Shortcut { sequence: "Ctrl+Shift+L"; enabled: panel.live && panel.activeFocus; onActivated: panel.model.toggleMouseLock() }
}
