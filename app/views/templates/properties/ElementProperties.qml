import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel
import LaSorel.Ui

// The panel of the chosen elements: "Retour au modèle" and the title, the help line of several elements, the
// tabs "Forme", "Texte" (present with a text among them, enabled when all are texts) and "Animation", the banner
// of a single element, then the tab's controls. The controls start afresh (proportions unlocked, typed text
// dropped) only when the primary element, the tab shown or the one/several mode changes.
Item {
    id: root
    objectName: "elementProperties"
    property var app
    property var editorModel: null
    property var banner: ({})
    property var model: null
    readonly property alias colorDialog: colorDialog
    readonly property alias iconPicker: iconPicker
    readonly property alias photoPicker: photoPicker
    readonly property alias fontPicker: fontPicker
    // The font picker stands over the editor: nothing beneath it changes while the user looks through it.
    readonly property bool choosing: fontPicker.visible
    function t(text) { return root.app.tr(text, root.app.textRevision) }
    // The motion tab's "Aperçu des animations".
    signal previewAsked()
    // "Choisir une police" on `current`; `answer` gets the family chosen, and is not called on a cancel.
    function pickFont(current, answer) { fontPicker.pick(current, answer) }

    visible: !!model && model.shown
    onEditorModelChanged: if (editorModel && !model) model = app.openPage("elementProperties", [editorModel])
    Component.onDestruction: if (model) app.closePage(model)

    ColumnLayout {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8
        visible: root.visible
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ToolIconButton {
                objectName: "backToTemplate"
                size: 30
                iconSize: 18
                glyph: Glyphs.arrowLeft
                tooltip: root.t("Retour au modèle")
                onClicked: root.model.back()
                PlainToolTip { visible: parent.hovered; text: parent.tooltip; delay: 400 }
            }
            Text {
                objectName: "elementTitle"
                Layout.fillWidth: true
                text: root.model ? root.model.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: Theme.text
            }
        }
        Text {
            objectName: "manyHelp"
            Layout.fillWidth: true
            visible: !!root.model && root.model.many
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.muted
            text: root.t("Propriétés communes : une valeur « — » diffère d'un objet à l'autre ; la modifier l'applique à tous. Grisé : ne s'applique pas à tous.")
        }
        RowLayout {
            objectName: "propertyTabs"
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: [{ tab: 0, label: "Forme" }, { tab: 1, label: "Texte" }, { tab: 2, label: "Animation" }]
                delegate: Button {
                    required property var modelData
                    objectName: "tab:" + modelData.tab
                    Layout.fillWidth: true
                    visible: modelData.tab !== 1 || (!!root.model && root.model.textTabPresent)
                    enabled: modelData.tab !== 1 || (!!root.model && root.model.textTabEnabled)
                    highlighted: !!root.model && root.model.tab === modelData.tab
                    text: root.t(modelData.label)
                    onClicked: root.model.setTab(modelData.tab)
                }
            }
        }
        BindingBanner {
            Layout.fillWidth: true
            info: root.banner
        }
    }

    Flickable {
        id: scroller
        objectName: "propertiesScroller"
        anchors { left: parent.left; right: parent.right; top: frame.bottom; bottom: parent.bottom; topMargin: 10 }
        visible: root.visible
        contentHeight: body.implicitHeight + 24
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Loader {
            id: body
            x: 14
            width: scroller.width - 28
            // Made again for another primary element, tab or one/several mode, and only then.
            property string key: root.model ? root.model.panelKey : ""
            onKeyChanged: { active = false; active = key !== "" }
            active: key !== ""
            sourceComponent: !root.model ? null : root.model.tab === 0 ? shapeTab : root.model.tab === 1 ? textTab
                             : root.model.tab === 2 ? motionTab : null
        }
        Component {
            id: shapeTab
            ShapeTab { panel: root }
        }
        Component {
            id: textTab
            TextTab { panel: root }
        }
        Component {
            id: motionTab
            MotionTab { panel: root }
        }
    }

    ColorDialog { id: colorDialog }
    IconPicker { id: iconPicker; app: root.app; model: root.editorModel }
    PhotoPicker { id: photoPicker; app: root.app; model: root.editorModel }
    FontPicker { id: fontPicker; app: root.app }
}
