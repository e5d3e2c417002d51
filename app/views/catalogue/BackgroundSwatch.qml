import QtQuick

// A catalogue colour as the catalogue shows it: its gradient from the top-left to the bottom-right corner when it
// has one, else its colour (black when it has none).
Canvas {
    id: swatch
    // {gradient: [colours], color: colour}
    property var swatch: ({ gradient: [], color: "black" })
    objectName: "backgroundSwatch"
    onSwatchChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const context = getContext("2d")
        const stops = swatch.swatch && swatch.swatch.gradient ? swatch.swatch.gradient : []
        if (stops.length >= 2) {
            const fill = context.createLinearGradient(0, 0, width, height)
            for (let i = 0; i < stops.length; ++i)
                fill.addColorStop(i / (stops.length - 1), stops[i])
            context.fillStyle = fill
        } else {
            context.fillStyle = swatch.swatch && swatch.swatch.color ? swatch.swatch.color : "black"
        }
        context.fillRect(0, 0, width, height)
    }
}
