import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// Everything of the agenda that went on screen, oldest first; a click opens where it came from.
Item {
    id: historyView
    objectName: "agendaHistoryView"
    property var app
    property var model

    EmptyState {
        anchors.fill: parent
        visible: historyView.model.historyRows.length === 0
        title: historyView.app.tr("Rien n'a encore été projeté", historyView.app.textRevision)
        message: historyView.app.tr("Chaque verset ou citation qui passe à l'écran de projection (pas seulement préparé) est noté ici, si cet agenda est l'agenda par défaut de son type.", historyView.app.textRevision)
    }
    ListView {
        anchors.fill: parent
        visible: historyView.model.historyRows.length > 0
        clip: true
        model: historyView.model.historyRows
        delegate: ItemDelegate {
            width: ListView.view.width
            onClicked: historyView.model.openEntry(index)
            contentItem: RowLayout {
                spacing: 12
                Text {
                    Layout.preferredWidth: 130
                    font.pixelSize: 13
                    color: Theme.muted
                    textFormat: Text.PlainText
                    text: modelData.time
                }
                Text {
                    Layout.fillWidth: true
                    font.pixelSize: 13
                    font.underline: true
                    color: Theme.accent
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: modelData.text
                }
                GlyphIcon { glyph: "\ue5de"; size: 16; color: Theme.muted }
            }
        }
    }
}
