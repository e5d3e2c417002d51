import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The catalogue's colours in the backgrounds panel: a button until the operator asks for them, then a strip of
// swatches (a tap makes one the projection background) with "Afficher plus" while the server has more.
ColumnLayout {
    id: strip
    property var app
    property bool browsing: false
    readonly property var catalogue: app ? app.newCatalogue("color", strip) : null
    objectName: "catalogueBackgrounds"
    spacing: 8
    function t(text) { return app.tr(text, app.textRevision) }

    Button {
        objectName: "browseCatalogue"
        visible: !strip.browsing
        flat: false
        text: strip.t("Parcourir le Catalogue")
        onClicked: {
            strip.browsing = true
            strip.catalogue.ensure()
        }
    }
    Flow {
        objectName: "catalogueColours"
        visible: strip.browsing && strip.catalogue.count > 0
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: strip.browsing ? strip.catalogue : null
            Item {
                id: colourTile
                required property string itemId
                required property string title
                required property string tooltip
                required property var swatch
                required property bool selected
                objectName: "catalogueColour:" + itemId
                readonly property bool gradient: swatch.gradient.length >= 2
                visible: swatch.shown
                width: visible ? (gradient ? 96 : 56) : 0
                height: visible ? (gradient ? 54 : 40) : 0
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 9
                    clip: true
                    color: "transparent"
                    BackgroundSwatch { anchors.fill: parent; swatch: colourTile.swatch }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: colourTile.selected ? 3 : 1
                    border.color: colourTile.selected ? Theme.accent : Theme.border
                }
                HoverHandler { id: colourHover }
                PlainToolTip { visible: colourHover.hovered; text: colourTile.tooltip }
                TapHandler { onTapped: strip.catalogue.pick(colourTile.itemId) }
            }
        }
    }
    Button {
        objectName: "catalogueMoreColours"
        visible: strip.browsing && strip.catalogue.count > 0 && (strip.catalogue.hasMore || strip.catalogue.loading)
        flat: true
        enabled: !strip.catalogue.loading
        text: strip.t("Afficher plus")
        onClicked: strip.catalogue.more()
    }
    Text {
        objectName: "catalogueColoursState"
        visible: strip.browsing && strip.catalogue.count === 0
        text: !strip.catalogue.hasList && strip.catalogue.error === "" ? strip.t("Chargement…")
            : strip.catalogue.error === "" ? strip.t("Rien pour le moment")
            : strip.t("Le Catalogue est injoignable")
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.muted
    }
}
