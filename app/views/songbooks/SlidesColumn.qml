import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The slides of the song as pictures of the output screen; the current slide is framed in the accent colour.
// A picture is drawn once into a layer of its own and kept while its slide's key stays; a press shows the slide.
Item {
    id: column
    objectName: "slidesColumn"
    property var page
    property var app

    Text {
        id: heading
        objectName: "slidesHeading"
        text: column.app.tr("Diapositives ({n})", column.app.textRevision, { n: column.page.slideCount })
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: 600
        color: Theme.muted
    }
    ListView {
        id: list
        anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 4; bottom: parent.bottom }
        clip: true
        bottomMargin: 32
        cacheBuffer: 100000
        model: column.page.slideRows
        delegate: Item {
            id: entry
            objectName: "slide:" + slideIndex
            width: list.width
            height: frame.height + 10
            readonly property bool current: slideIndex === column.page.currentSlide
            readonly property bool projected: slideIndex === column.page.projectedSlide
            Rectangle {
                id: frame
                width: parent.width
                height: (width - 6) * 9 / 16 + 6
                radius: 10
                color: "transparent"
                border.width: entry.current ? 2 : 1
                border.color: entry.current ? Theme.accent : Theme.border
                Item {
                    id: picture
                    objectName: "slidePicture"
                    property string drawnKey: key
                    x: 3; y: 3
                    width: parent.width - 6
                    height: parent.height - 6
                    clip: true
                    // Drawn once into its own texture at the size it is shown; the column repaints around it.
                    layer.enabled: true
                    layer.smooth: true
                    layer.textureSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio),
                                               Math.ceil(height * Screen.devicePixelRatio))
                    Item {
                        width: 1920
                        height: 1080
                        scale: picture.width / 1920
                        transformOrigin: Item.TopLeft
                        ProjectionScreen {
                            anchors.fill: parent
                            inputs: model.inputs
                            animate: false
                            playVideo: false
                            videoSound: false
                        }
                    }
                }
            }
            PressTap {
                anchors.fill: parent
                onTapped: column.page.project(slideIndex, true)
            }
        }
    }
}
