import QtQuick
import LaSorel.Ui

// One of the three discovery slides: its number, title and three points beside a stack of illustration cards.
Item {
    id: page
    property var wizard
    property int slide: 0
    readonly property var slides: [
        { icon: "book_1", title: "Lire et écouter", points: [
            "Sermons et ouvrages, avec l'audio synchronisé phrase par phrase.",
            "Surlignez, annotez, retrouvez tout par la recherche.",
            "Une bibliothèque par langue : changez de langue, le contenu suit."] },
        { icon: "book", title: "La Bible et les cantiques", points: [
            "Plusieurs versions de la Bible, recherche par référence ou par mot.",
            "Vos recueils de cantiques, modifiables et gardés sur votre compte.",
            "Importez vos fichiers VideoPsalm, EasyWorship, OpenLP…"] },
        { icon: "monitor", title: "Projeter le culte", points: [
            "Écran du public et écran de scène, looks et modèles graphiques.",
            "Agendas : versets, citations, chants de la chorale, prêts à projeter.",
            "Annonces animées, éditeur de modèles, télécommande depuis un téléphone."] }
    ]
    readonly property var row: slides[slide]

    Row {
        anchors { fill: parent; leftMargin: 56; rightMargin: 56; topMargin: 24; bottomMargin: 16 }
        spacing: 32
        Column {
            width: parent.width - illustration.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            Text {
                textFormat: Text.PlainText
                objectName: "slideNumber"
                text: "0" + (page.slide + 1)
                color: Theme.accent
                font.pixelSize: 13
                font.weight: Font.ExtraBold
                font.letterSpacing: 2
            }
            Item { width: 1; height: 8 }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: page.wizard.t(page.row.title)
                color: Theme.text
                font.pixelSize: 34
                font.bold: true
                font.letterSpacing: -0.6
            }
            Item { width: 1; height: 22 }
            Repeater {
                model: page.row.points
                Item {
                    required property string modelData
                    width: parent.width
                    height: point.height + 14
                    SorelIcon { id: tick; y: 2; name: "tick_circle"; size: 18; color: Theme.accent }
                    Text {
                        textFormat: Text.PlainText
                        id: point
                        anchors { left: tick.right; leftMargin: 12; right: parent.right }
                        wrapMode: Text.WordWrap
                        text: page.wizard.t(modelData)
                        color: Theme.text
                        font.pixelSize: 15
                        lineHeight: 1.4
                    }
                }
            }
        }
        Item {
            id: illustration
            width: 280
            height: 280
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: [{ r: -0.18, s: 0.86, a: 0.10 }, { r: 0.14, s: 0.92, a: 0.16 }]
                Rectangle {
                    required property var modelData
                    anchors.centerIn: parent
                    width: 210
                    height: 250
                    radius: 22
                    rotation: modelData.r * 180 / Math.PI
                    scale: modelData.s
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, modelData.a)
                    border.color: Theme.border
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 210
                height: 250
                radius: 22
                color: Theme.surface
                border.color: Theme.border
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    SorelIcon { anchors.horizontalCenter: parent.horizontalCenter; name: page.row.icon; size: 64; color: Theme.accent }
                    Item { width: 1; height: 10 }
                    Repeater {
                        model: [120, 150, 96]
                        Rectangle {
                            required property int modelData
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: modelData
                            height: 7
                            radius: 4
                            color: Theme.border
                        }
                    }
                }
            }
        }
    }
}
