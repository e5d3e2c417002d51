import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The layers that have something on the outputs, top of the stack first, each cleared by a click; the last
// button clears everything but the background.
ScrollView {
    id: bar
    property var model
    property var app
    objectName: "layerBar"
    implicitWidth: 32
    contentWidth: availableWidth
    clip: true

    readonly property var glyphs: ({
        "fond": Glyphs.paintBucket, "fond-image": Glyphs.image, "fond-video": Glyphs.filmStrip,
        "audio": Glyphs.speakerHigh, "web": Glyphs.globe, "agenda": Glyphs.calendar,
        "cantiques": Glyphs.musicNotes, "bible": Glyphs.bookOpen, "citations": Glyphs.quotes,
        "annonces": Glyphs.megaphone
    })

    Column {
        Repeater {
            model: bar.model.layers
            AbstractButton {
                id: layerButton
                required property var modelData
                objectName: "layerButton:" + modelData.layer
                width: 32
                height: 32
                padding: 1
                hoverEnabled: true
                Accessible.name: modelData.tooltip
                onClicked: bar.model.clearLayer(modelData.layer)
                background: Rectangle {
                    x: 1; y: 1
                    width: 30; height: 30
                    radius: 8
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                }
                contentItem: Item {
                    GlyphIcon {
                        anchors.centerIn: parent
                        glyph: bar.glyphs[layerButton.modelData.icon] ?? Glyphs.tray
                        size: 15
                        color: Theme.accent
                    }
                    // The sign that a click clears.
                    Rectangle {
                        visible: layerButton.hovered
                        width: 12.6
                        height: 12.6
                        radius: 6.3
                        color: "white"
                        x: parent.width - width
                        y: 0
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: Glyphs.clear
                            font.family: Glyphs.linearFamily
                            font.pixelSize: 10
                            color: "black"
                        }
                    }
                }
                PlainToolTip { visible: parent.hovered; text: modelData.tooltip; delay: 400 }
            }
        }
        ToolIconButton {
            objectName: "clearAllLayers"
            visible: bar.model.clearAllShown
            size: 30
            iconSize: 15
            glyph: Glyphs.broom
            tooltip: bar.app.tr("Tout effacer (sauf le fond)", bar.app.textRevision)
            onClicked: bar.model.clearAll()
        }
    }
}
