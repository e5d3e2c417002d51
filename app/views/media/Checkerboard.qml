import QtQuick

// What a transparent background looks like: white with light grey 8-pixel squares where column plus row is
// odd, counted from the top-left corner. With `paints` cleared it draws nothing; it repaints only when that
// flag or its size changes.
Canvas {
    id: board
    property bool paints: true
    readonly property int cell: 8

    onPaintsChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (!paints)
            return
        ctx.fillStyle = "#FFFFFF"
        ctx.fillRect(0, 0, width, height)
        ctx.fillStyle = "#D0D0D0"
        for (let row = 0; row * cell < height; ++row)
            for (let column = (row % 2 === 0) ? 1 : 0; column * cell < width; column += 2)
                ctx.fillRect(column * cell, row * cell, cell, cell)
    }
}
