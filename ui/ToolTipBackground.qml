import QtQuick
import LaSorel.Ui

// The tooltip's ground: the dark theme's card, rounded, in both themes.
Rectangle {
    color: Theme.palette("dark").surface
    border.color: Theme.palette("dark").border
    radius: 8
}
