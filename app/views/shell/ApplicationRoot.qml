import QtQuick

// The application's content once started; the pages come into it.
Rectangle {
    color: "#17181a"

    Text {
        anchors.centerIn: parent
        text: "La Sorel"
        color: "#eef1f4"
        font.pixelSize: 32
    }
}
