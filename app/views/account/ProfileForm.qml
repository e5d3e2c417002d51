import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The account profile form over its state object (`form`): the kind of use, then, once chosen, the identity, the
// place and the contact fields with their errors, the general line and the submit button.
Column {
    id: root
    property var form
    property var panelModel
    property var t
    property string submitLabel
    readonly property color errorColor: "#E5484D"
    readonly property bool personal: form ? form.usage === "personal" : false
    readonly property var errors: form ? form.errors : ({})
    spacing: 10
    enabled: form !== null

    component SectionTitle: Text {
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1
    }
    component Field: Column {
        id: field
        property string key
        property string label
        property string icon
        property string note
        property int maximum: 32767
        property alias input: input
        width: parent ? parent.width : 0
        spacing: 3
        Row {
            spacing: 6
            SorelIcon { name: field.icon; size: 14; visible: field.icon !== "" }
            Text { textFormat: Text.PlainText; text: field.label; color: Theme.text; font.pixelSize: 12 }
        }
        TextField {
            id: input
            objectName: "profile_" + field.key
            width: parent.width
            selectByMouse: true
            maximumLength: field.maximum
            enabled: root.form ? !root.form.submitting : false
            text: root.form ? (root.form.texts[field.key] || "") : ""
            onTextEdited: root.form.setText(field.key, text)
        }
        Text { textFormat: Text.PlainText; width: parent.width; visible: field.note !== ""; text: field.note; color: Theme.muted; font.pixelSize: 11 }
        Text { textFormat: Text.PlainText; width: parent.width; visible: text !== ""; wrapMode: Text.WordWrap; maximumLineCount: 2
               color: root.errorColor; font.pixelSize: 12; text: root.t(root.errors[field.key] || "") }
    }
    component Choice: Column {
        id: choice
        property string label
        property string icon
        property string value
        property string error
        property string name
        signal tapped()
        width: parent ? (parent.width - 10) / 2 : 0
        spacing: 3
        Row {
            spacing: 6
            SorelIcon { name: choice.icon; size: 14 }
            Text { textFormat: Text.PlainText; text: choice.label; color: Theme.text; font.pixelSize: 12 }
        }
        Button {
            objectName: choice.name
            width: parent.width
            flat: true
            enabled: root.form ? !root.form.submitting : false
            onClicked: choice.tapped()
            contentItem: Text { textFormat: Text.PlainText; text: choice.value; color: Theme.text; elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft; verticalAlignment: Text.AlignVCenter }
            background: Rectangle { radius: 6; color: "transparent"; border.color: choice.error !== "" ? root.errorColor : Theme.border }
        }
        Text { textFormat: Text.PlainText; width: parent.width; visible: text !== ""; wrapMode: Text.WordWrap
               color: root.errorColor; font.pixelSize: 12; text: root.t(choice.error) }
    }

    Text { textFormat: Text.PlainText; text: root.t("Type d'utilisation"); color: Theme.text; font.pixelSize: 13 }
    SegmentedControl {
        Repeater {
            model: [{ value: "personal", label: "Personnel", icon: "person" }, { value: "church", label: "Église", icon: "building" }]
            SegmentButton {
                required property var modelData
                objectName: "usage_" + modelData.value
                checked: root.form ? root.form.usage === modelData.value : false
                enabled: root.form ? !root.form.submitting : false
                text: root.t(modelData.label)
                onClicked: { root.form.chooseUsage(modelData.value); checked = Qt.binding(() => root.form && root.form.usage === modelData.value) }
            }
        }
    }
    Text { textFormat: Text.PlainText; visible: text !== ""; color: root.errorColor; font.pixelSize: 12; text: root.t(root.errors["usage"] || "") }
    Text {
        textFormat: Text.PlainText
        objectName: "usageHint"
        visible: root.form ? root.form.usage === "" : false
        width: parent.width
        wrapMode: Text.WordWrap
        color: Theme.muted
        font.pixelSize: 13
        text: root.t("Choisissez d'abord le type d'utilisation.")
    }

    Column {
        objectName: "profileFields"
        visible: root.form ? root.form.usage !== "" : false
        width: parent.width
        spacing: 10
        SectionTitle { text: root.t("IDENTITÉ") }
        Row {
            visible: root.personal
            width: parent.width
            spacing: 10
            Field { width: (parent.width - 10) / 2; key: "first_name"; label: root.t("Prénom"); icon: "person"; maximum: 80 }
            Field { width: (parent.width - 10) / 2; key: "last_name"; label: root.t("Nom de famille"); icon: "person"; maximum: 80 }
        }
        Field { key: "church_name"; label: root.t("Nom de l'église"); icon: "building"; maximum: 150 }
        Field {
            visible: root.form ? root.form.askEmail : false
            key: "email"; label: root.t("E-mail"); icon: "sms"; maximum: 254
            note: root.t("Un code de vérification y sera envoyé.")
            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        }
        SectionTitle { text: root.t("OÙ ÊTES-VOUS ?") }
        Row {
            width: parent.width
            spacing: 10
            Choice {
                name: "countryChoice"
                label: root.t("Pays"); icon: "global"
                value: root.form ? root.form.countryText : ""
                error: root.errors["country"] || ""
                onTapped: picker.openCountries()
            }
            Choice {
                name: "cityChoice"
                label: root.t("Ville"); icon: "location"
                value: root.form ? root.form.cityText : ""
                error: root.form ? root.form.cityError : ""
                onTapped: root.form.countryCode === "" ? picker.openCountries() : picker.openCities()
            }
        }
        Field { visible: root.form ? root.form.other : false; key: "locality"; label: root.t("Localité, village ou autre"); icon: "location"; maximum: 200 }
        Field { key: "address"; label: root.t("Adresse physique"); icon: "location"; maximum: 255; note: root.t("Rue, numéro, quartier, commune") }
        Field {
            id: phone
            key: "phone"; label: root.t("Numéro de téléphone"); icon: "call"; maximum: 24
            input.inputMethodHints: Qt.ImhDialableCharactersOnly
            input.validator: RegularExpressionValidator { regularExpression: /[0-9+ .()\-]*/ }
            input.leftPadding: prefix.visible ? prefix.width + 10 : 8
            Text {
                id: prefix
                parent: phone.input
                visible: text !== ""
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                color: Theme.muted
                text: root.form ? root.form.phonePrefix : ""
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "profileGeneralLine"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            color: root.errorColor
            font.pixelSize: 13
            text: root.form ? root.t(root.form.generalLine) : ""
        }
        PrimaryButton {
            objectName: "profileSubmitButton"
            width: parent.width
            enabled: root.form ? !root.form.submitting : false
            text: root.form && root.form.submitting ? "" : root.submitLabel
            onClicked: root.form.submit()
            BusyIndicator { width: 22; height: 22; anchors.centerIn: parent; visible: root.form ? root.form.submitting : false; running: visible }
        }
    }

    SearchDialog {
        id: picker
        t: root.t
        function openCountries() {
            title = root.t("Choisissez votre pays")
            hint = root.t("Rechercher un pays")
            cities = false
            model = root.panelModel.countryPicker(root.form)
            open()
        }
        function openCities() {
            title = root.t("Ville ({pays})", { pays: root.form.countryText })
            hint = root.t("Rechercher une ville")
            cities = true
            model = root.panelModel.cityPicker(root.form)
            open()
        }
        onChosen: (row) => {
            if (cities)
                root.form.chooseCity(row.id || 0, row.name || "", row.other === true, row.typed || "")
            else
                root.form.chooseCountry(row.code)
        }
    }
}
