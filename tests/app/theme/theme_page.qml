import QtQuick
import LaSorel.Ui

// Test page: the dark and light palettes, the reading text on each, the catalogue icons in both styles and a
// loading placeholder.
Rectangle {
    id: page
    width: 1200
    height: 760
    color: "#808080"

    readonly property var dark: Theme.palette("dark")
    readonly property var light: Theme.palette("light")
    readonly property var keys: ["background", "surface", "panel", "border", "muted", "accentSoft", "accent", "text"]

    Row {
        id: palettes
        x: 20; y: 20
        spacing: 20
        Repeater {
            model: [page.dark, page.light]
            Rectangle {
                id: card
                required property var modelData
                required property int index
                width: 360; height: 300
                color: modelData.background
                Column {
                    x: 10; y: 10
                    spacing: 4
                    Repeater {
                        model: page.keys
                        Row {
                            required property string modelData
                            spacing: 8
                            Rectangle {
                                objectName: "swatch_" + card.index + "_" + modelData
                                width: 60; height: 24
                                color: card.modelData[modelData]
                                border.color: card.modelData.border
                            }
                            Text { text: modelData; color: card.modelData.text; font.family: Theme.fontFamily; font.pixelSize: 13 }
                        }
                    }
                }
            }
        }
        // Reading text on the page palette: Literata at the reading size and line height.
        Rectangle {
            width: 400; height: 300
            color: page.light.panel
            Text {
                anchors.fill: parent
                anchors.margins: 14
                wrapMode: Text.WordWrap
                text: "Que ta parole soit une lampe à mes pieds, et une lumière sur mon sentier."
                color: page.light.text
                font.family: Theme.readingFamily
                font.pixelSize: Theme.readingPixelSize(1.0)
                lineHeight: Theme.readingLineHeight()
            }
        }
    }

    Rectangle {
        id: icons
        x: 20; y: 340
        width: 1160; height: 150
        color: page.dark.panel
        Flow {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 6
            Repeater {
                model: Theme.iconNames()
                SorelIcon {
                    required property string modelData
                    name: modelData
                    size: 22
                    width: 30; height: 30
                    color: modelData.startsWith("bold:") ? page.dark.accent : page.dark.text
                }
            }
        }
    }

    Rectangle {
        x: 20; y: 510
        width: 1160; height: 230
        color: page.dark.surface
        SkeletonParagraphs {
            objectName: "paragraphs"
            anchors.fill: parent
            paragraphs: 2
            linesPerParagraph: 3
        }
    }
}
