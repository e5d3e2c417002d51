// A placeholder text line: a fraction of the available width, aligned to the start.
import QtQuick
import LaSorel.Ui

Rectangle {
    property real widthFraction: 1.0
    property real availableWidth: parent ? parent.width : 0
    width: availableWidth * widthFraction
    height: 12
    radius: 6
    color: Theme.skeletonColor
}
