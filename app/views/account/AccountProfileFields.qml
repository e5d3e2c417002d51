import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The fields of an account's profile, shared by the registration and the profile form; `values` is what the
// panel's model sends to the server.
Column {
    id: fields
    property var t
    property var initial: ({})
    property string usage: initial.usage || "personal"
    readonly property var values: ({ usage: fields.usage, firstName: firstName.text, lastName: lastName.text,
                                     churchName: churchName.text, phone: phone.text, country: country.text })
    spacing: 8

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Repeater {
            model: [{ value: "personal", label: "Personnel" }, { value: "church", label: "Église" }]
            Button {
                required property var modelData
                objectName: "usage_" + modelData.value
                checkable: true
                checked: fields.usage === modelData.value
                highlighted: checked
                text: fields.t(modelData.label)
                onClicked: fields.usage = modelData.value
            }
        }
    }
    TextField { id: firstName; objectName: "firstNameField"; width: fields.width; visible: fields.usage !== "church"
                placeholderText: fields.t("Prénom"); text: fields.initial.firstName || "" }
    TextField { id: lastName; objectName: "lastNameField"; width: fields.width; visible: fields.usage !== "church"
                placeholderText: fields.t("Nom"); text: fields.initial.lastName || "" }
    TextField { id: churchName; objectName: "churchNameField"; width: fields.width; visible: fields.usage === "church"
                placeholderText: fields.t("Nom de l'église"); text: fields.initial.churchName || "" }
    TextField { id: phone; objectName: "phoneField"; width: fields.width
                placeholderText: fields.t("Téléphone"); text: fields.initial.phone || "" }
    TextField { id: country; objectName: "countryField"; width: fields.width; maximumLength: 2
                placeholderText: fields.t("Pays (code ISO, par exemple CD)"); text: fields.initial.country || "" }
}
