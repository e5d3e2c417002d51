import QtQuick
import QtQuick.Controls
import LaSorel.Ui

// The one tooltip of the program: dark and rounded in both themes, its text drawn as plain text (tooltips name
// outputs, layers and other things that come from files, so their text is never read as markup). It sits below
// its control, or to its right (`placement: "right"`, the rail's buttons), clear of it; the pop-up's margins keep
// it inside the window.
ToolTip {
    id: tip
    property string placement: "below"
    objectName: "plainToolTip"
    margins: 6
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    x: !parent ? 0 : placement === "right" ? parent.width + 6 : (parent.width - width) / 2
    y: !parent ? 0 : placement === "right" ? (parent.height - height) / 2 : parent.height + 6
    contentItem: ToolTipText { tip: tip }
    background: ToolTipBackground {}
}
