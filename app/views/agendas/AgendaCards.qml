import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The cards of a verses or quotations agenda: each card is one slide holding a run of items, with its picture,
// its size in references and, when open, the list of its items.
Item {
    id: cardsView
    objectName: "agendaCardsView"
    property var app
    property var model
    readonly property var agenda: model.agenda

    ActionMenu {
        id: itemMenu
        property int index: -1
        onChosen: (action) => cardsView.model.runItemAction(index, action)
    }
    SlideReveal {
        id: reveal
        flickable: scroller
        itemOf: (slide) => cardRepeater.itemAt(slide)
    }
    Connections {
        target: cardsView.model
        function onRevealSlide(slide) { reveal.show(slide) }
    }

    EmptyState {
        anchors.fill: parent
        visible: cardsView.agenda.itemCount === 0
        title: cardsView.app.tr("Agenda vide", cardsView.app.textRevision)
        message: cardsView.app.tr("Ajoutez des versets ou des citations par un clic droit dans la Bible, les sermons ou les ouvrages, ou écrivez-les en mode Modifier.", cardsView.app.textRevision)
    }
    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top }
        visible: cardsView.agenda.itemCount > 0
        clip: true
        contentHeight: flow.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: flow
            width: scroller.width
            spacing: 14
            Repeater {
                id: cardRepeater
                model: cardsView.model.cards
                delegate: Rectangle {
                    id: card
                    objectName: "card:" + modelData.index
                    required property var modelData
                    width: cardsView.model.cardWidth
                    height: cardColumn.implicitHeight + 16
                    radius: 10
                    color: modelData.onScreen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : Theme.surface
                    border.width: modelData.onScreen ? 2 : 1
                    border.color: modelData.onScreen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.9)
                                : modelData.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.45)
                                : Theme.border
                    ColumnLayout {
                        id: cardColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                        spacing: 6
                        Rectangle {
                            objectName: "cardPicture:" + modelData.index
                            Layout.fillWidth: true
                            Layout.preferredHeight: width * 9 / 16
                            color: "black"
                            radius: 4
                            // With the primary output's agenda template, the card as that output draws it.
                            Loader {
                                anchors.fill: parent
                                active: modelData.scene !== undefined && modelData.scene !== null
                                sourceComponent: Item {
                                    clip: true
                                    TemplateLayer {
                                        width: 640
                                        height: 360
                                        scale: Math.min(parent.width / 640, parent.height / 360)
                                        transformOrigin: Item.TopLeft
                                        scene: modelData.scene
                                        animate: false
                                        enabled: false
                                    }
                                }
                            }
                            Text {
                                visible: modelData.scene === undefined || modelData.scene === null
                                anchors { fill: parent; margins: 8 }
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.WordWrap
                                elide: Text.ElideRight
                                color: "white"
                                font.pointSize: 11
                                textFormat: Text.PlainText
                                text: modelData.references
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onPressed: cardsView.model.project(modelData.index, true, false)
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                font.pixelSize: 12; font.weight: Font.Bold; color: Theme.accent; textFormat: Text.PlainText
                                text: cardsView.app.tr("Carte {i} / {n}", cardsView.app.textRevision,
                                                       { i: modelData.index + 1, n: cardsView.model.cards.length })
                            }
                            Rectangle {
                                visible: modelData.suite !== ""
                                Layout.maximumWidth: 120
                                clip: true
                                radius: 8
                                color: Theme.accentSoft
                                implicitWidth: suiteText.implicitWidth + 12
                                implicitHeight: suiteText.implicitHeight + 4
                                Text { id: suiteText; anchors.centerIn: parent; font.pixelSize: 11; color: Theme.accent; text: modelData.suite; textFormat: Text.PlainText }
                            }
                            Item { Layout.fillWidth: true }
                            ToolIconButton {
                                objectName: "projectCard:" + modelData.index
                                visible: cardsView.model.projectionMode
                                size: 28
                                glyph: Glyphs.monitorPlay
                                tooltip: cardsView.app.tr("Projeter cette carte", cardsView.app.textRevision)
                                onClicked: cardsView.model.project(modelData.index, false, true)
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            TextField {
                                id: countField
                                objectName: "cardCount:" + modelData.index
                                Layout.preferredWidth: 56
                                horizontalAlignment: Text.AlignHCenter
                                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                                text: modelData.count
                                function apply() { text = cardsView.model.applyCardCount(modelData.index, text) }
                                onAccepted: apply()
                                onActiveFocusChanged: if (!activeFocus) apply()
                                ToolTip.visible: hovered
                                ToolTip.text: cardsView.app.tr("Références affichées sur cette carte ; le reste passe sur une carte suivante", cardsView.app.textRevision)
                            }
                            Text { font.pixelSize: 12; color: Theme.muted; text: modelData.countNote; textFormat: Text.PlainText }
                        }
                        AbstractButton {
                            id: toggle
                            objectName: "toggleCard:" + modelData.index
                            Layout.alignment: Qt.AlignRight
                            implicitWidth: toggleRow.implicitWidth + 12
                            implicitHeight: 28
                            onClicked: cardsView.model.toggleCard(modelData.index)
                            contentItem: Row {
                                id: toggleRow
                                spacing: 4
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    font.pixelSize: 12
                                    color: Theme.accent
                                    textFormat: Text.PlainText
                                    text: cardsView.app.tr(modelData.open ? "Masquer les références" : "Voir les références",
                                                           cardsView.app.textRevision)
                                }
                                GlyphIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: modelData.open ? Glyphs.caretUp : Glyphs.caretDown
                                    size: 12
                                    color: Theme.accent
                                }
                            }
                        }
                        Column {
                            visible: cardsView.model.logicalNames && modelData.fields.length > 0
                            Layout.fillWidth: true
                            Repeater {
                                model: modelData.fields
                                Text {
                                    width: parent.width
                                    elide: Text.ElideRight
                                    font.pixelSize: 11
                                    textFormat: Text.StyledText
                                    color: Theme.muted
                                    text: "<font face='monospace' color='" + Theme.accent + "'>" + modelData.name
                                          + "</font>&nbsp;&nbsp;" + modelData.value.replace(/&/g, "&amp;").replace(/</g, "&lt;")
                                }
                            }
                        }
                        Rectangle { visible: modelData.open; Layout.fillWidth: true; height: 1; color: Theme.border }
                        Repeater {
                            model: modelData.open ? modelData.items : []
                            RowLayout {
                                Layout.fillWidth: true
                                Text { textFormat: Text.PlainText; Layout.preferredWidth: 22; font.pixelSize: 12; color: Theme.muted; text: modelData.index + 1 }
                                Text {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 0
                                    maximumLineCount: 2
                                    wrapMode: Text.WordWrap
                                    elide: Text.ElideRight
                                    font.pointSize: 12.5
                                    lineHeight: 1.35
                                    textFormat: Text.PlainText
                                    color: modelData.hasOrigin ? Theme.accent : Theme.text
                                    text: modelData.text
                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        cursorShape: modelData.hasOrigin ? Qt.PointingHandCursor : Qt.ArrowCursor
                                        onClicked: (mouse) => {
                                            if (mouse.button === Qt.RightButton) {
                                                itemMenu.index = modelData.index
                                                itemMenu.showAt(parent, mouse.x, mouse.y, cardsView.model.itemMenu(modelData.index))
                                            } else if (modelData.hasOrigin) {
                                                cardsView.model.runItemAction(modelData.index, "open")
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 40
        color: "transparent"
        Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Theme.border }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
            Button {
                objectName: "logicalNames"
                checkable: true
                checked: cardsView.model.logicalNames
                flat: true
                text: cardsView.app.tr("Noms logiques", cardsView.app.textRevision)
                onToggled: cardsView.model.setLogicalNames(checked)
                ToolTip.visible: hovered
                ToolTip.text: cardsView.app.tr("Afficher sous chaque carte ses noms logiques (agenda.suite, agenda.titre_1…) et leur valeur", cardsView.app.textRevision)
            }
            Item { Layout.fillWidth: true }
            Text {
                font.pixelSize: 12; color: Theme.muted; textFormat: Text.PlainText
                text: cardsView.app.tr(cardsView.model.cards.length <= 1 ? "{n} carte" : "{n} cartes",
                                       cardsView.app.textRevision, { n: cardsView.model.cards.length })
            }
            GlyphIcon { glyph: "\ue4aa"; size: 12; color: Theme.muted }
            SorelSlider {
                Layout.preferredWidth: 160
                from: 180; to: 560
                value: cardsView.model.cardWidth
                onMoved: cardsView.model.setCardWidth(value)
            }
            GlyphIcon { glyph: "\ue4aa"; size: 20; color: Theme.muted }
        }
    }
}
