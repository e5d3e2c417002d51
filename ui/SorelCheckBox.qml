import QtQuick
import QtQuick.Templates as T
import LaSorel.Ui

// The check box of every page: a rounded square, outlined in the muted colour when clear, filled with the accent
// and a check mark when checked (a bar when partly checked).
T.CheckBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 8
    hoverEnabled: true

    indicator: Rectangle {
        objectName: "checkBoxBox"
        implicitWidth: 18
        implicitHeight: 18
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 5
        readonly property bool marked: control.checkState !== Qt.Unchecked
        color: marked ? Theme.accent : (control.hovered ? Theme.accentSoft : "transparent")
        border.width: marked ? 0 : 2
        border.color: Theme.muted
        opacity: control.enabled ? 1 : 0.45

        Text {
            anchors.centerIn: parent
            visible: parent.marked
            text: Theme.iconGlyph(control.checkState === Qt.PartiallyChecked ? "partly" : "check")
            font.family: Theme.iconFamily("check")
            font.pixelSize: 14
            font.bold: true
            color: "white"
            textFormat: Text.PlainText
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.text
        opacity: control.enabled ? 1 : 0.45
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }
}
