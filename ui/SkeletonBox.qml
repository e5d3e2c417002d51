// A filled placeholder box; without `boxWidth` it takes its parent's width.
import QtQuick
import LaSorel.Ui

Rectangle {
    property real boxWidth: -1
    width: boxWidth >= 0 ? boxWidth : (parent ? parent.width : 0)
    height: 12
    radius: 0
    color: Theme.skeletonColor
}
