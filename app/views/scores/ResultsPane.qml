import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The results beside the filter panel: the search field, the count and the page size, the tiles of the page
// shown (a list over that page alone) or "Aucun résultat", and the pager. The list comes back to the place the
// page model remembers when it is first laid out.
Item {
    id: pane
    property var app
    property var page
    signal menuAsked(string scoreId, var item, real x, real y)
    function t(text) { return pane.app.tr(text, pane.app.textRevision) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            spacing: 16
            RoundSearchField {
                id: search
                objectName: "scoreSearch"
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                implicitHeight: 38
                topPadding: 8
                bottomPadding: 8
                placeholderText: pane.t("Rechercher un numéro, un titre, un auteur, un thème…")
                text: pane.page ? pane.page.searchText : ""
                onChanged: (text) => pane.page.typed(text)
                suffix: Component {
                    ClearFieldButton {
                        objectName: "clearScoreSearch"
                        onCleared: pane.page.clearSearch()
                    }
                }
            }
            Text {
                objectName: "scoreCount"
                Layout.fillWidth: true
                text: pane.page ? pane.page.countText : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.muted
            }
            Text {
                text: pane.t("Afficher")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.text
            }
            PlainComboBox {
                objectName: "scorePageSize"
                readonly property var sizes: [20, 50, 100]
                model: sizes.map(size => String(size))
                currentIndex: pane.page ? Math.max(0, sizes.indexOf(pane.page.pageSize)) : 0
                onActivated: (index) => pane.page.setPageSize(sizes[index])
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "scoreList"
                anchors.fill: parent
                visible: pane.page && pane.page.body === "list"
                clip: true
                topMargin: 8
                bottomMargin: 16
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: false
                model: pane.page ? pane.page.tiles : null
                // Set once the remembered place has been taken; until the list is scrolled or sent to its top, a
                // new height (the window's layout may first give it a passing one) takes that place again.
                property bool placed: false
                property bool moved: false
                readonly property real offset: contentY + topMargin
                ScrollBar.vertical: ScrollBar {}

                delegate: ScoreTile {
                    x: 24
                    width: ListView.view.width - 48
                    app: pane.app
                    page: pane.page
                    onPressedTile: (row, mouse) => pane.page.select(row, true, y + list.topMargin, height, list.offset)
                    onMenuAsked: (scoreId, x, y) => pane.menuAsked(scoreId, this, x, y)
                }
                function place() {
                    if (placed || !pane.page || height <= 0 || count === 0)
                        return
                    placed = true
                    contentY = pane.page.initialOffset(height) - topMargin
                    checkAfterFrame.enabled = true
                }
                onHeightChanged: {
                    if (!moved)
                        placed = false
                    place()
                }
                onCountChanged: place()
                onVisibleChanged: place()
                onContentYChanged: if (placed) pane.page.scrolled(offset)
                onMovementStarted: moved = true
                onMovementEnded: pane.page.scrollEnded()
                // After the first frame of a return: within the content, and the remembered tile whole on screen.
                function verify() {
                    const largest = Math.max(0, contentHeight + topMargin + bottomMargin - height)
                    if (offset > largest)
                        contentY = largest - topMargin
                    const row = pane.page.revealRow
                    if (row >= 0 && itemAtIndex(row))
                        positionViewAtIndex(row, ListView.Contain)
                    pane.page.revealed()
                }
                Connections {
                    id: checkAfterFrame
                    enabled: false
                    target: list.Window.window
                    function onFrameSwapped() {
                        checkAfterFrame.enabled = false
                        if (pane.page)
                            list.verify()
                    }
                }
                Connections {
                    target: pane.page
                    function onScrollToTop() {
                        list.moved = true
                        list.contentY = -list.topMargin
                    }
                }
            }
            Column {
                objectName: "noScoreResult"
                visible: pane.page && pane.page.body === "noResult"
                anchors.centerIn: parent
                spacing: 0
                EmptyState {
                    anchors.horizontalCenter: parent.horizontalCenter
                    glyph: Glyphs.search
                    title: pane.t("Aucun résultat")
                }
                Button {
                    objectName: "clearSearchAndFilters"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pane.t("Effacer la recherche et les filtres")
                    onClicked: pane.page.clearSearchAndFilters()
                }
            }
        }
        Pager {
            Layout.fillWidth: true
            app: pane.app
            page: pane.page
        }
    }
}
