// The test pattern an output shows while the operator sets it up, as data: colour bars, grey ramp, grid, frame,
// diagonals, circle, corner discs and the centred label, laid out for a canvas size. Painters draw from it.
#pragma once

#include "core/json/json_fwd.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <vector>

namespace sorel {

struct TestPatternBar {
    QRectF rect;
    json::Argb color;
};

struct TestPatternLayout {
    static constexpr json::Argb background = 0xFF202020;
    static constexpr json::Argb gridColor = 0x59FFFFFF; // white at 35 %
    static constexpr json::Argb frameColor = 0xFFFFFFFF;
    static constexpr json::Argb discColor = 0xFFE2B657;
    static constexpr json::Argb labelBack = 0xE6000000;
    static constexpr json::Argb formatColor = 0xB3FFFFFF;

    double scale = 1;
    std::array<TestPatternBar, 7> bars;
    QRectF ramp;
    double gridStroke = 1;
    std::vector<QLineF> gridLines; // verticals, then horizontals, then the two diagonals
    double frameStroke = 1;
    QRectF frame;
    QPointF circleCentre;
    double circleRadius = 0;
    std::array<QPointF, 4> discCentres;
    double discRadius = 0;
    double nameSize = 72;
    double formatSize = 36;
    double labelPaddingX = 80; // added to the text's width
    double labelPaddingY = 40; // added to the text's height
    double labelRadius = 20;
};

TestPatternLayout testPatternLayout(QSizeF canvas);

} // namespace sorel
