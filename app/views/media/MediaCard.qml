import QtQuick
import LaSorel.Ui

// The frame of the audio panel's parts: a rounded surface with a thin border, its content clipped.
Rectangle {
    radius: 14
    color: Theme.surface
    border.color: Theme.border
    border.width: 1
    clip: true
    Behavior on color { enabled: Theme.animationsEnabled; ColorAnimation { duration: 200 } }
}
