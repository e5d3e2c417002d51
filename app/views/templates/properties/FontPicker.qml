import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// "Choisir une police": the families offered, each row written in its own family (a family that cannot write its
// own name shows it in the interface font beside a sample of its glyphs), narrowed by the search field. The rows
// are a reused list: only those in view exist. A row's click gives its family to the caller; "Annuler", Escape or
// a click outside give nothing.
SorelDialog {
    id: dialog
    objectName: "fontPicker"
    property var app
    property var rows: null
    property var done: null
    // The size the rows write the families in: the model looks their glyphs up at that size, in the same font.
    property int rowTextSize: 15
    function t(text) { return dialog.app.tr(text, dialog.app.textRevision) }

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
                    required property bool ownGlyphs
                    required property string sample
                    // Blank while the list keeps the row aside for another family. The new family's values then
                    // arrive one at a time: a name laid out in the last family's font, or the last family's
                    // glyphs in the new one, would have the font database search every font for glyphs no row
                    // shows.
                    property bool pooled: false
                    ListView.onPooled: pooled = true
                    ListView.onReused: pooled = false
                    objectName: "fontRow:" + family
                    width: families.width
                    height: 36
                    radius: 6
                    color: selected ? Theme.accentSoft : rowArea.containsMouse ? Theme.surface : "transparent"
                    Row {
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 10; rightMargin: 10 }
                        spacing: 10
                        Text {
                            objectName: "fontName"
                            width: row.ownGlyphs ? parent.width : Math.min(nameWidth.advanceWidth, parent.width * 0.6)
                            text: row.pooled ? "" : row.family
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: row.ownGlyphs ? row.family : Theme.fontFamily
                            font.pixelSize: dialog.rowTextSize
                            color: Theme.text
                        }
                        Text {
                            objectName: "fontSample"
                            visible: !row.ownGlyphs
                            width: parent.width - x
                            text: row.pooled ? "" : row.sample
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: row.family
                            font.pixelSize: dialog.rowTextSize
                            color: Theme.muted
                        }
                    }
                    // The width of a name written in the interface font, beside its sample: measured apart, as a
                    // width bound to the text's own implicit width loops while the row lays it out.
                    TextMetrics {
                        id: nameWidth
                        text: row.ownGlyphs || row.pooled ? "" : row.family
                        font.family: Theme.fontFamily
                        font.pixelSize: dialog.rowTextSize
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
