// Draws one output: the backdrop colour, the main content (the test pattern, or whatever the host places in
// `content`), the identification label on top; then the output's colour correction and corner-pin correction.
import QtQuick
import LaSorel

Item {
    id: root

    // The output screen as its JSON: name, backdrop, screenColor (ARGB number), color {brightness, contrast,
    // saturation}, cornerPin (eight numbers).
    property var screen: ({})
    property string formatLabel: ""
    property bool test: false
    property bool remote: false
    property bool identify: false
    // The main content when neither the test pattern nor the remote feed is shown.
    default property alias content: contentSlot.data

    readonly property var adjust: screen.color || ({})
    readonly property real brightness: adjust.brightness !== undefined ? adjust.brightness : 0
    readonly property real contrast: adjust.contrast !== undefined ? adjust.contrast : 1
    readonly property real saturation: adjust.saturation !== undefined ? adjust.saturation : 1
    readonly property bool colorNeutral: brightness === 0 && contrast === 1 && saturation === 1
    readonly property var pin: screen.cornerPin || []
    readonly property bool pinIdentity: OutputGeometry.isIdentityPin(pin)

    function argbColor(value) {
        const v = value >>> 0
        return Qt.rgba(((v >>> 16) & 255) / 255, ((v >>> 8) & 255) / 255, (v & 255) / 255, ((v >>> 24) & 255) / 255)
    }

    clip: !pinIdentity

    Item {
        id: pinned
        objectName: "pinned"
        width: root.width
        height: root.height
        transform: Matrix4x4 {
            matrix: root.pinIdentity ? Qt.matrix4x4() : OutputGeometry.cornerPin(root.pin, root.width, root.height)
        }

        Item {
            id: stack
            objectName: "stack"
            anchors.fill: parent
            layer.enabled: !root.colorNeutral
            layer.effect: ShaderEffect {
                property matrix4x4 colorMatrix: OutputGeometry.colorMatrix(root.brightness, root.contrast, root.saturation)
                property vector4d colorOffset: OutputGeometry.colorOffset(root.brightness, root.contrast, root.saturation)
                fragmentShader: "qrc:/qt/qml/LaSorel/views/rendering/shaders/color_matrix.frag.qsb"
            }

            Rectangle {
                anchors.fill: parent
                visible: root.screen.backdrop === "color" && !root.test && !root.remote
                color: root.argbColor(root.screen.screenColor !== undefined ? root.screen.screenColor : 0xFF00B140)
            }

            Item {
                id: contentSlot
                anchors.fill: parent
                visible: !root.test && !root.remote
            }

            TestPattern {
                objectName: "testPattern"
                anchors.fill: parent
                visible: root.test && !root.remote
                name: root.screen.name || ""
                formatLabel: root.formatLabel
            }

            // An NDI output relays the received feed in the runner: its own picture is not sent meanwhile, so it
            // is left without the upload.
            Loader {
                anchors.fill: parent
                active: root.remote && root.screen.kind !== "ndi"
                sourceComponent: NdiRemoteView {}
            }

            IdentifyLabel {
                anchors.centerIn: parent
                visible: root.identify
                scale: root.width / 1920
                name: root.screen.name || ""
                formatLabel: root.formatLabel
                ndiName: root.screen.kind === "ndi" ? (root.screen.ndiName || "") : ""
            }
        }
    }
}
