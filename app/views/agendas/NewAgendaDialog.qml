import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LaSorel.Ui

// "Nouvel agenda": a title, a kind, for the card kinds whether it becomes the default agenda of its kind, and
// today's date. `ask(kind, done)` opens it; `done` receives the new agenda's id, or null when it was cancelled.
// `create(title, kind, isDefault)` makes the agenda and gives its id: by default the agenda page's model does.
// `offered` names the kinds to choose from (all when empty): a caller that offers no card kind has no default switch.
SorelDialog {
    id: dialog
    objectName: "newAgendaDialog"
    property var app
    property var model
    property var done: null
    property var create: (title, kind, isDefault) => dialog.model.createAgenda(title, kind, isDefault)
    property bool makeDefault: true
    property var offered: []
    readonly property var allKinds: [
        { name: "versets", label: "Versets bibliques" }, { name: "citations", label: "Citations" },
        { name: "chorale", label: "Chorale" }, { name: "ensemble", label: "Chant d'ensemble" },
        { name: "autre", label: "Autre" }]
    readonly property var kinds: offered.length > 0 ? allKinds.filter(k => offered.indexOf(k.name) >= 0) : allKinds
    readonly property string kind: kinds[kindBox.currentIndex].name
    readonly property bool cardKind: kind === "versets" || kind === "citations"

    function ask(startKind, callback) {
        done = callback || null
        titleField.text = ""
        makeDefault = true
        kindBox.currentIndex = Math.max(0, kinds.findIndex(k => k.name === (startKind || "autre")))
        open()
        titleField.forceActiveFocus()
    }
    function confirm() {
        const callback = done
        done = null
        const id = dialog.create(titleField.text, kind, cardKind && makeDefault)
        close()
        if (callback)
            callback(id)
    }

    modal: true
    width: 420
    anchors.centerIn: Overlay.overlay
    title: app.tr("Nouvel agenda", app.textRevision)
    onClosed: {
        titleField.focus = false
        if (done !== null) {
            const callback = done
            done = null
            callback(null)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        Label { text: dialog.app.tr("Titre", dialog.app.textRevision) }
        TextField {
            id: titleField
            objectName: "newAgendaTitle"
            Layout.fillWidth: true
            placeholderText: dialog.app.tr("Culte du dimanche", dialog.app.textRevision)
            onAccepted: dialog.confirm()
        }
        Label { text: dialog.app.tr("Type", dialog.app.textRevision) }
        PlainComboBox {
            id: kindBox
            objectName: "newAgendaKind"
            Layout.fillWidth: true
            model: dialog.kinds.map(k => dialog.app.tr(k.label, dialog.app.textRevision))
        }
        SorelCheckBox {
            objectName: "newAgendaDefault"
            visible: dialog.cardKind
            checked: dialog.makeDefault
            onToggled: dialog.makeDefault = checked
            text: dialog.app.tr("Agenda par défaut des {type}", dialog.app.textRevision,
                                { type: dialog.app.tr(dialog.kinds[kindBox.currentIndex].label,
                                                      dialog.app.textRevision).toLowerCase() })
        }
        Label {
            textFormat: Text.PlainText
            visible: dialog.cardKind
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: Theme.muted
            text: dialog.kind === "versets"
                  ? dialog.app.tr("Les versets projetés ou ajoutés depuis la Bible y sont notés.", dialog.app.textRevision)
                  : dialog.app.tr("Les citations projetées ou ajoutées depuis les sermons et ouvrages y sont notées.",
                                  dialog.app.textRevision)
        }
        Label {
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.muted
            text: dialog.app.tr("Date : {date} (modifiable ensuite)", dialog.app.textRevision,
                                { date: Qt.formatDate(new Date(), "dd/MM/yyyy") })
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "newAgendaCancel"
                flat: true
                text: dialog.app.tr("Annuler", dialog.app.textRevision)
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "newAgendaCreate"
                text: dialog.app.tr("Créer", dialog.app.textRevision)
                onClicked: dialog.confirm()
            }
        }
    }
}
