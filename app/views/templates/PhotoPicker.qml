import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Photos intégrées (libres de droits)": the photos that ship with the program in a grid, each decoded 320 pixels
// wide and built as it scrolls into view, with its author and licence as its tooltip. A tile's click gives its
// path to the caller; "Annuler", Escape or a click outside give nothing.
SorelDialog {
    id: dialog
    objectName: "photoPicker"
    property var app
    property var model
    property string selected: ""
    property var done: null
    // Tiles whose picture is decoded, for the tests and the bench.
    property int decoded: 0
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision) }

    // `answer` receives the chosen path; it is not called when the dialog closes without a choice.
    function pick(selectedPath, answer) {
        selected = selectedPath || ""
        done = answer
        open()
    }
    function choose(path) {
        const d = done
        done = null
        close()
        if (d) d(path)
    }
    onClosed: done = null

    title: t("Photos intégrées (libres de droits)")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: GridView {
        id: grid
        objectName: "photoGrid"
        implicitWidth: 860
        implicitHeight: 520
        clip: true
        readonly property int columns: Math.max(1, Math.ceil((width + 10) / 210))
        cellWidth: Math.floor(width / columns)
        cellHeight: (cellWidth - 10) * 11 / 16 + 26
        // Made only while the dialog is open: its tiles go with it.
        model: dialog.opened || dialog.visible ? dialog.model.builtinPhotos : []
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            objectName: "photoTile:" + index
            width: grid.cellWidth
            height: grid.cellHeight
            readonly property bool ready: picture.status === Image.Ready
            onReadyChanged: if (ready) ++dialog.decoded
            Component.onDestruction: if (ready) --dialog.decoded
            Rectangle {
                id: frame
                width: parent.width - 10
                height: width * 11 / 16
                radius: 8
                color: Theme.surface
                border.width: tile.modelData.path === dialog.selected ? 3 : 0
                border.color: Theme.accent
                Image {
                    id: picture
                    anchors.fill: parent
                    anchors.margins: frame.border.width
                    source: tile.modelData.url
                    sourceSize.width: 320
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    clip: true
                }
            }
            Text {
                anchors { top: frame.bottom; topMargin: 4; left: frame.left; right: frame.right }
                text: tile.modelData.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            MouseArea {
                id: tileArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: dialog.choose(tile.modelData.path)
            }
            PlainToolTip {
                visible: tileArea.containsMouse && tile.modelData.credit !== ""
                text: tile.modelData.credit
                delay: 400
            }
        }
    }
    footer: RowLayout {
        spacing: 12
        Text {
            objectName: "photoLicence"
            Layout.leftMargin: 20
            Layout.fillWidth: true
            text: dialog.t("Photos sous licences libres, auteurs dans CREDITS.md")
            textFormat: Text.PlainText
            color: Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        Button {
            objectName: "photoCancel"
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            flat: true
            text: dialog.t("Annuler")
            onClicked: dialog.close()
        }
    }
}
