import QtQuick
import QtQuick.Controls
import LaSorel
import LaSorel.Ui

// One message full screen, one paragraph at a time in large type on a dark background, following the message's
// audio while it plays. The main window is full screen while the page exists: leaving it in any way (Escape, the
// exit button, another route, another profile) ends full screen.
Item {
    id: presentation
    objectName: "presentationView"
    property var app
    property var arguments: ({})
    property var model: null
    focus: true

    Component.onCompleted: {
        model = app.openPage("presentation", [presentation.arguments.id ?? ""])
        app.setFullScreen(true)
        forceActiveFocus()
    }
    Component.onDestruction: {
        app.setFullScreen(false)
        app.closePage(model)
    }
    function leave() {
        app.setFullScreen(false)
        app.router.go(model.readerLocation)
    }

    Keys.onEscapePressed: leave()
    Keys.onRightPressed: model.step(1)
    Keys.onLeftPressed: model.step(-1)
    Keys.onSpacePressed: model.togglePlay()

    Rectangle {
        anchors.fill: parent
        color: "#14110F"
    }

    EmptyState {
        objectName: "presentationError"
        anchors.fill: parent
        visible: presentation.model !== null && presentation.model.error !== ""
        glyph: Glyphs.warning
        title: Texts.tr("Une erreur est survenue", Texts.revision)
        message: presentation.model ? presentation.model.error : ""
    }

    Text {
        objectName: "presentationEmpty"
        anchors.centerIn: parent
        visible: presentation.model !== null && presentation.model.empty
        textFormat: Text.PlainText
        font.family: "Literata"
        font.pixelSize: 28
        color: "#99F3EDE6"
        text: Texts.tr("Le texte de ce sermon n'est pas encore chargé.", Texts.revision)
    }

    // Two blocks take turns: the new paragraph fades in over 300 ms while the old one fades out.
    Item {
        id: stage
        anchors { fill: parent; leftMargin: 96; rightMargin: 96; topMargin: 64; bottomMargin: 64 }
        property int shownIndex: -1
        property bool aFront: true
        function present() {
            const index = presentation.model ? presentation.model.index : -1
            if (index !== shownIndex && shownIndex !== -1)
                aFront = !aFront
            shownIndex = index
            const text = presentation.model ? presentation.model.paragraphText : ""
            if (aFront)
                blockA.text = text
            else
                blockB.text = text
        }
        Connections {
            target: presentation.model
            function onChanged() { stage.present() }
        }
        Component.onCompleted: present()

        PresentationBlock {
            id: blockA
            objectName: stage.aFront ? "presentationParagraph" : "presentationParagraphOld"
            opacity: stage.aFront ? 1 : 0
        }
        PresentationBlock {
            id: blockB
            objectName: stage.aFront ? "presentationParagraphOld" : "presentationParagraph"
            opacity: stage.aFront ? 0 : 1
        }
        component PresentationBlock: Text {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            // Built from escaped pieces by the page state.
            textFormat: Text.RichText
            font.family: "Literata"
            font.pixelSize: 40
            lineHeight: 1.5
            color: "#F3EDE6"
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
    }

    Text {
        objectName: "presentationFooter"
        anchors { left: parent.left; leftMargin: 32; bottom: parent.bottom; bottomMargin: 24 }
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: "#99F3EDE6"
        text: presentation.model ? presentation.model.footer : ""
    }

    AbstractButton {
        objectName: "presentationExit"
        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 16 }
        implicitWidth: 40
        implicitHeight: 40
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.name: ToolTip.text
        ToolTip.visible: hovered
        ToolTip.text: Texts.tr("Quitter (Échap)", Texts.revision)
        contentItem: GlyphIcon {
            glyph: Glyphs.clear
            size: 22
            color: "#99F3EDE6"
        }
        onClicked: presentation.leave()
    }
}
