import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// What changed in the running version: one page per highlight, then the summary; arrows and Enter turn the pages.
SorelDialog {
    id: dialog
    objectName: "whatsNewDialog"
    property var app
    property var model: null
    readonly property int revision: app ? app.textRevision : 0
    function t(text, values) { return dialog.app.tr(text, dialog.revision, values || {}) }

    width: Math.min(960, parent ? parent.width - 48 : 960, (parent ? parent.height - 48 : 600) * 1.6)
    height: width / 1.6
    padding: 0
    topPadding: 0
    header: null
    closePolicy: Popup.CloseOnEscape
    focus: true

    function show(state) {
        model = state
        open()
        content.forceActiveFocus()
    }
    // Escape closes it too; the state ends once, whichever way it closed.
    onClosed: if (model) model.close()
    Connections {
        target: dialog.model
        function onCloseRequested() { if (dialog.visible) dialog.close() }
    }

    contentItem: Item {
        id: content
        focus: true
        Keys.onRightPressed: dialog.model.next()
        Keys.onLeftPressed: dialog.model.previous()
        Keys.onReturnPressed: dialog.model.proceed()
        Keys.onEnterPressed: dialog.model.proceed()

        Rectangle {
            id: band
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 44
            color: Theme.accent
            radius: 14
            Text {
                anchors.centerIn: parent
                rotation: -90
                text: "LA SOREL " + (dialog.model ? dialog.model.shortVersion : "")
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.fontFamily
                font.weight: Font.ExtraBold
                font.letterSpacing: 3
                font.pixelSize: 14
            }
        }

        Item {
            id: pages
            anchors { left: band.right; right: parent.right; top: parent.top; bottom: footer.top; margins: 24 }
            Repeater {
                model: dialog.model ? dialog.model.highlights : []
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: "whatsNewPage" + index
                    anchors.fill: parent
                    opacity: dialog.model && dialog.model.page === index ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                    RowLayout {
                        id: row
                        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: caption.top; bottomMargin: 16 }
                        spacing: 16
                        Rectangle {
                            Layout.preferredWidth: row.width * 5 / 9
                            Layout.fillHeight: true
                            radius: 8
                            color: Theme.surface
                            clip: true
                            SorelLogoImage { anchors.centerIn: parent; size: 96; dark: Theme.dark; visible: picture.status !== Image.Ready }
                            Image {
                                id: picture
                                anchors.fill: parent
                                fillMode: Image.PreserveAspectCrop
                                source: modelData.image.startsWith("assets/") ? "qrc:/sorel/" + modelData.image
                                        : modelData.image.startsWith("http") ? modelData.image : ""
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            text: modelData.text.toUpperCase()
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            elide: Text.ElideRight
                            lineHeight: 1.15
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 28
                            font.weight: Font.ExtraBold
                        }
                    }
                    Text {
                        id: caption
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        text: modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                    }
                }
            }
            ColumnLayout {
                objectName: "whatsNewSummary"
                anchors.fill: parent
                spacing: 10
                opacity: dialog.model && dialog.model.lastPage ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 180 } }
                Text { text: dialog.model ? dialog.model.title : ""; textFormat: Text.PlainText; color: Theme.text; font.family: Theme.fontFamily; font.pixelSize: 26; font.weight: Font.Bold }
                Text { visible: text !== ""; Layout.fillWidth: true; wrapMode: Text.Wrap; text: dialog.model ? dialog.model.summary : ""; textFormat: Text.PlainText; color: Theme.muted; font.family: Theme.fontFamily; font.pixelSize: 15 }
                Repeater {
                    model: dialog.model ? dialog.model.highlights : []
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle { width: 6; height: 6; radius: 3; color: Theme.accent; Layout.alignment: Qt.AlignTop; Layout.topMargin: 7 }
                        Text {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            text: modelData.title + (modelData.text !== "" ? " — " + modelData.text : "")
                        }
                    }
                }
                Item { Layout.fillHeight: true }
                Text {
                    text: dialog.t("Voir toutes les modifications ›")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    TapHandler { onTapped: dialog.model.openChanges() }
                }
            }
        }

        RowLayout {
            id: footer
            anchors { left: band.right; right: parent.right; bottom: parent.bottom; margins: 16; leftMargin: 24 }
            spacing: 8
            Button {
                objectName: "whatsNewPrevious"
                text: dialog.t("Précédent")
                flat: true
                enabled: dialog.model && dialog.model.page > 0
                onClicked: dialog.model.previous()
            }
            Repeater {
                objectName: "whatsNewDots"
                model: dialog.model ? dialog.model.pageCount : 0
                delegate: Rectangle {
                    required property int index
                    width: 8; height: 8; radius: 4
                    color: dialog.model && dialog.model.page === index ? Theme.accent : Theme.border
                    TapHandler { onTapped: dialog.model.goTo(index) }
                }
            }
            Button {
                objectName: "whatsNewNext"
                text: dialog.t("Suivant")
                flat: true
                enabled: dialog.model && !dialog.model.lastPage
                onClicked: dialog.model.next()
            }
            PrimaryButton {
                objectName: "whatsNewContinue"
                text: dialog.t("Continuer")
                onClicked: dialog.model.proceed()
            }
            Item { Layout.fillWidth: true }
            Text {
                text: dialog.model ? dialog.model.version : ""
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 30
                font.weight: Font.ExtraBold
            }
        }
    }
}
