import QtQuick

// The brand mark, drawn rather than loaded so it stays sharp at every size: a rounded square with a
// stylised lectern of three bars.
Item {
    id: logo
    property real size: 40
    property bool dark: true
    // Only the bars, for the soft backdrop behind the splash.
    property bool barsOnly: false
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        visible: !logo.barsOnly
        radius: logo.size * 0.24
        gradient: Gradient {
            GradientStop { position: 0; color: logo.dark ? "#3fb8af" : "#1f8a83" }
            GradientStop { position: 1; color: logo.dark ? "#2a6f8f" : "#1d5a78" }
        }
    }
    Item {
        anchors.fill: parent
        Column {
            anchors.centerIn: parent
            spacing: logo.size * 0.08
            Repeater {
                model: [0.56, 0.42, 0.28]
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: logo.size * modelData
                    height: logo.size * 0.09
                    radius: height / 2
                    color: logo.barsOnly ? (logo.dark ? "#3fb8af" : "#1f8a83") : "#ffffff"
                    opacity: 0.95
                }
            }
        }
    }
}
