// The projection background: the settings' background colour. Images, gradients and videos come with the full
// background view.
import QtQuick

Rectangle {
    // The projection settings as their JSON.
    property var settings: ({})
    property bool playVideo: false

    readonly property real argb: settings && settings.bgColor !== undefined ? settings.bgColor : 0xFF000000
    color: Qt.rgba(((argb >>> 16) & 255) / 255, ((argb >>> 8) & 255) / 255, (argb & 255) / 255, ((argb >>> 24) & 255) / 255)
}
