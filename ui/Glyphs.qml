pragma Singleton
import QtQuick

// The icon font's glyphs that the shared controls draw (not part of the template icon catalogue).
QtObject {
    readonly property string linearFamily: "Phosphor"
    readonly property string boldFamily: "Phosphor-Fill"
    readonly property string search: "\ue30c"
    readonly property string clear: "\ue4f6"
    readonly property string warning: "\ue4e0"
    readonly property string bold: "\ue5be"
    readonly property string italic: "\ue5c0"
    readonly property string underline: "\ue5c4"
    readonly property string textSize: "\ue6ee"
    readonly property string font: "\ue48a"
    readonly property string palette: "\ue6c8"
    readonly property string arrowRight: "\ue06c"
    readonly property string folder: "\ue24a"
    readonly property string tray: "\ue4aa"
    readonly property string monitorPlay: "\ue58c"
    readonly property string snowflake: "\ue5aa"
    readonly property string eyeSlash: "\ue224"
    readonly property string caretUp: "\ue13c"
    readonly property string caretDown: "\ue136"
    readonly property string headphones: "\ue2a6"
    readonly property string filePdf: "\ue702"
    readonly property string trash: "\ue4a6"
    readonly property string signOut: "\ue42a"
}
