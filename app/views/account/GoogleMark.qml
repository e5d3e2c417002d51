import QtQuick

// A capital "G" painted with a sweep of the four colours of the Google sign-in mark.
Canvas {
    id: mark
    property real size: 18
    width: size
    height: size
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const sweep = ctx.createConicalGradient(width / 2, height / 2, 0)
        sweep.addColorStop(0.0, "#4285F4")
        sweep.addColorStop(0.25, "#34A853")
        sweep.addColorStop(0.5, "#FBBC05")
        sweep.addColorStop(0.75, "#EA4335")
        sweep.addColorStop(1.0, "#4285F4")
        ctx.fillStyle = sweep
        ctx.font = "bold " + Math.round(size) + "px sans-serif"
        ctx.textAlign = "center"
        ctx.textBaseline = "middle"
        ctx.fillText("G", width / 2, height / 2 + 1)
    }
}
