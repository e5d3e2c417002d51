// The window of an NDI output: never shown, its picture is rendered off-screen.
import QtQuick
import QtQuick.Window

Window {
    objectName: "ndiWindow"
    visible: false
    color: "black"
}
