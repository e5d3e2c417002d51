/*
 * Lays out the test pattern as plain geometry for painters. Positions across come from the canvas
 * width and positions down from its height. Strokes, discs and label sizes follow width / 1920
 * instead.
 */
#include "core/models/projection/test_pattern.h"

#include <algorithm>

namespace sorel {

TestPatternLayout testPatternLayout(QSizeF canvas)
{
    const double w = canvas.width();
    const double h = canvas.height();
    TestPatternLayout out;
    out.scale = w / 1920.0;
    const double s = out.scale;

    constexpr std::array<json::Argb, 7> colors{0xFFBFBFBF, 0xFFBFBF00, 0xFF00BFBF, 0xFF00BF00,
                                               0xFFBF00BF, 0xFFBF0000, 0xFF0000BF};
    for (int i = 0; i < 7; ++i) {
        // One pixel of overlap so no seam shows between bars.
        out.bars[i] = {QRectF(QPointF(i * w / 7, 0.3 * h), QPointF(i * w / 7 + w / 7 + 1, 0.7 * h)), colors[i]};
    }
    out.ramp = QRectF(QPointF(0, 0.78 * h), QPointF(w, 0.86 * h));

    // Kept at one pixel or more: under a width of 1280, 1.5 * s would drop below 1.
    out.gridStroke = std::max(1.0, 1.5 * s);
    // Inner lines only, giving 16 columns and 9 rows: cells of 120 by 120 on a 1920 x 1080 canvas.
    for (int i = 1; i <= 15; ++i)
        out.gridLines.emplace_back(i * w / 16, 0, i * w / 16, h);
    for (int i = 1; i <= 8; ++i)
        out.gridLines.emplace_back(0, i * h / 9, w, i * h / 9);
    out.gridLines.emplace_back(0, 0, w, h);
    out.gridLines.emplace_back(w, 0, 0, h);

    out.frameStroke = std::max(1.0, 3 * s);
    // A stroke is centred on its path, so half its width of inset keeps the whole frame on the
    // canvas.
    const double inset = out.frameStroke / 2;
    out.frame = QRectF(inset, inset, w - 2 * inset, h - 2 * inset);

    out.circleCentre = QPointF(w / 2, h / 2);
    out.circleRadius = 0.45 * h;
    out.discCentres = {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    out.discRadius = 60 * s;

    out.nameSize = 72 * s;
    out.formatSize = 36 * s;
    out.labelPaddingX = 80 * s;
    out.labelPaddingY = 40 * s;
    out.labelRadius = 20 * s;
    return out;
}

} // namespace sorel
