import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Choisir une police": the families offered, each row written in its own family (a family that cannot write its
// own name shows it in the interface font beside a sample of its glyphs), narrowed by the search field. The rows
// are a reused list: only those in view exist, each a picture drawn away from the window's thread that shows the
// name in the interface font until it comes. A row's click gives its family to the caller; "Annuler", Escape or
// a click outside give nothing.
SorelDialog {
    id: dialog
    objectName: "fontPicker"
    property var app
    property var rows: null
    property var done: null
    // The size the rows write the families in.
    property int rowTextSize: 15
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision) }
    // The picture of a row (app/services/templates/font_row_images.h).
    function rowPicture(family) {
        return "image://fontrows/" + [rowTextSize, 36, Theme.text, Theme.muted, Theme.fontFamily, family]
            .map(part => encodeURIComponent(String(part))).join("/")
    }

    // `answer` receives the chosen family; it is not called when the dialog closes without a choice.
    function pick(current, answer) {
        release()
        rows = app.openPage("fontPicker", [current || ""])
        rowTextSize = rows.rowPixelSize
        search.text = ""
        done = answer
        open()
        search.forceActiveFocus()
        const row = rows.currentRow()
        if (row >= 0)
            families.positionViewAtIndex(row, ListView.Beginning)
    }
    function choose(family) {
        const d = done
        done = null
        close()
        if (d) d(family)
    }
    function release() {
        if (rows) {
            const old = rows
            rows = null
            app.closePage(old)
        }
    }
    onClosed: { done = null; release() }
    Component.onDestruction: release()

    title: t("Choisir une police")
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: Item {
        implicitWidth: 420
        implicitHeight: 480
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RoundSearchField {
                id: search
                objectName: "fontSearch"
                Layout.fillWidth: true
                implicitHeight: 38
                topPadding: 8
                bottomPadding: 8
                placeholderText: dialog.t("Rechercher une police")
                onTextChanged: if (dialog.rows) dialog.rows.query = text
            }
            ListView {
                id: families
                objectName: "fontFamilies"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: row
                    required property string family
                    required property bool selected
                    // While the list keeps the row aside for another family it asks for no picture.
                    property bool pooled: false
                    ListView.onPooled: pooled = true
                    ListView.onReused: pooled = false
                    readonly property bool drawn: look.status === Image.Ready
                    objectName: "fontRow:" + family
                    width: families.width
                    height: 36
                    radius: 6
                    color: selected ? Theme.accentSoft : rowArea.containsMouse ? Theme.surface : "transparent"
                    // The name written in its own family (a family that cannot write it: the name in the
                    // interface font beside a few of its glyphs), drawn away from the window's thread.
                    Image {
                        id: look
                        objectName: "fontLook"
                        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                        source: row.pooled || width <= 0 ? "" : dialog.rowPicture(row.family)
                        sourceSize: Qt.size(width, height)
                        fillMode: Image.Stretch
                    }
                    // Until then the name in the interface font.
                    Text {
                        objectName: "fontName"
                        visible: !row.drawn
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 10; rightMargin: 10 }
                        text: row.pooled ? "" : row.family
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: dialog.rowTextSize
                        color: Theme.text
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: dialog.choose(row.family)
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "fontCancel"
            flat: true
            text: dialog.t("Annuler")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.close()
    }
}
