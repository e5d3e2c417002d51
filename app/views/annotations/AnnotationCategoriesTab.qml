import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// The highlight categories: a row opens the editor, "Nouvelle catégorie" makes one.
Item {
    id: tab
    property var app
    property var model

    ListView {
        id: list
        objectName: "categoryList"
        anchors.fill: parent
        clip: true
        model: tab.model.categories
        delegate: SidebarRow {
            objectName: "category:" + modelData.guid
            width: list.width
            title: modelData.name
            leading: Component {
                Rectangle { width: 16; height: 16; radius: 8; color: modelData.color }
            }
            trailing: Component {
                ToolIconButton {
                    objectName: "deleteCategory"
                    glyph: "\ue4a6"
                    tooltip: tab.app.tr("Supprimer", tab.app.textRevision)
                    onClicked: tab.model.deleteCategory(modelData.guid)
                }
            }
            onTapped: editor.edit(modelData)
        }
        footer: Button {
            objectName: "newCategory"
            topPadding: 12
            text: tab.app.tr("Nouvelle catégorie", tab.app.textRevision)
            onClicked: editor.edit(null)
        }
    }

    SorelDialog {
        id: editor
        objectName: "categoryEditor"
        property string guid: ""
        property double chosen: 0xFFF2A93B
        modal: true
        focus: true
        anchors.centerIn: Overlay.overlay
        function edit(category) {
            guid = category ? category.guid : ""
            chosen = category ? category.argb : 0xFFF2A93B
            nameField.text = category ? category.name : ""
            title = tab.app.tr(category ? "Modifier la catégorie" : "Nouvelle catégorie", tab.app.textRevision)
            open()
            nameField.forceActiveFocus()
        }
        ColumnLayout {
            spacing: 12
            TextField {
                id: nameField
                objectName: "categoryName"
                Layout.preferredWidth: 320
                placeholderText: tab.app.tr("Nom", tab.app.textRevision)
            }
            Flow {
                Layout.preferredWidth: 320
                spacing: 8
                Repeater {
                    model: tab.model.palette
                    AbstractButton {
                        objectName: "colour:" + index
                        width: 30
                        height: 30
                        background: Rectangle { radius: 15; color: modelData.color }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: "white"
                            font.family: Glyphs.boldFamily
                            text: editor.chosen === modelData.argb ? "\ue182" : ""
                        }
                        onClicked: editor.chosen = modelData.argb
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "categoryCancel"
                flat: true
                text: tab.app.tr("Annuler", tab.app.textRevision)
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            PrimaryButton {
                objectName: "categorySave"
                text: tab.app.tr("Enregistrer", tab.app.textRevision)
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: tab.model.saveCategory(chosen, guid, nameField.text)
    }
}
