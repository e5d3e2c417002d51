import QtQuick
import QtQuick.Controls

// A combo box whose choices are drawn as plain text: names from files, the system or the user may hold markup,
// which the style's own choice labels would draw as such (and fetch the images of). Its field is plain already.
ComboBox {
    id: box
    delegate: ItemDelegate {
        id: choice
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        font.weight: box.currentIndex === index ? Font.DemiBold : Font.Normal
        contentItem: Text {
            text: box.textAt(choice.index)
            textFormat: Text.PlainText
            font: choice.font
            color: choice.highlighted ? box.palette.highlightedText : box.palette.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
