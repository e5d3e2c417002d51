import QtQuick
import QtQuick.Window

Window {
    title: "La Sorel"
    width: 560
    height: 380
    color: "#16181d"
    visible: true

    Text {
        anchors.centerIn: parent
        text: "La Sorel"
        color: "#f2f2f2"
        font.pixelSize: 32
    }
}
