import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// The slides of the song as pictures of the output screen; the current slide is framed in the accent colour.
// Each picture is taken once from an output view made for it alone at the size shown, a few slides at a time,
// and kept while its slide's key stays; a press shows the slide.
Item {
    id: column
    objectName: "slidesColumn"
    property var page
    property var app
    // The pictures being taken; a few at a time share a frame.
    property int drawing: 0
    readonly property int drawnTogether: 6

    function drawNext() {
        for (let i = 0; i < list.count && drawing < drawnTogether; ++i) {
            const entry = list.itemAtIndex(i)
            if (entry && !entry.drawn && !entry.drawing) {
                entry.drawing = true
                ++drawing
            }
        }
    }
    function drawEnded(entry) {
        // A picture whose entry went meanwhile was already counted out.
        if (!entry || !entry.drawing)
            return
        entry.drawing = false
        --drawing
        Qt.callLater(drawNext)
    }

    // Brings the picture of slide `slide` to 30 % of the column, when it is built.
    function reveal(slide) {
        const entry = list.itemAtIndex(slide)
        if (!entry)
            return
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        scroll.stop()
        scroll.to = Math.max(top, Math.min(bottom, entry.y - 0.3 * list.height))
        scroll.start()
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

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
            readonly property bool drawn: picture.drawn
            // Its picture is being taken.
            property bool drawing: false
            Component.onDestruction: if (drawing) --column.drawing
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
                    // The key the shown picture was taken for; a slide whose key moved is drawn again.
                    property string drawnKey: ""
                    readonly property bool drawn: drawnKey === key
                    x: 3; y: 3
                    width: parent.width - 6
                    height: parent.height - 6
                    clip: true
                    Image {
                        id: shot
                        anchors.fill: parent
                        cache: false
                        smooth: true
                    }
                    // The output view lives only while its picture is taken.
                    Loader {
                        id: live
                        active: entry.drawing && !picture.drawn
                        // Laid out at the size shown, which the screen fills with its 1920-unit canvas scaled:
                        // its painted parts are drawn at that size, not at the output's and then scaled down.
                        sourceComponent: ProjectionScreen {
                            width: picture.width
                            height: picture.height
                            inputs: model.inputs
                            animate: false
                            playVideo: false
                            videoSound: false
                        }
                        // Taken once the background picture is decoded: the first slide is drawn before any
                        // picture is cached, and would show the plain colour under its text.
                        readonly property bool ready: status === Loader.Ready && item !== null && !item.loading
                        onReadyChanged: if (ready) take()
                        function take() {
                            const taken = key
                            const asked = item.grabToImage((result) => {
                                shot.source = result.url
                                picture.drawnKey = taken
                                column.drawEnded(entry)
                            }, Qt.size(Math.ceil(picture.width * Screen.devicePixelRatio),
                                       Math.ceil(picture.height * Screen.devicePixelRatio)))
                            if (!asked)
                                column.drawEnded(entry)
                        }
                    }
                    onDrawnChanged: if (!drawn) Qt.callLater(column.drawNext)
                    Component.onCompleted: Qt.callLater(column.drawNext)
                }
            }
            PressTap {
                anchors.fill: parent
                onTapped: column.page.pressSlide(slideIndex)
            }
        }
    }
}
