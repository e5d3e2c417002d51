/*
 * Computes the preview window's place and size as pure functions: each takes a geometry and
 * returns a new one. Resting, moving and resizing first work out a raw geometry and then pass it
 * through clampedReturnWindow, which holds the size limits and the docking rule in one place.
 */
#include "core/models/projection/return_window_geometry.h"

#include <algorithm>

namespace sorel {

namespace {

constexpr double minWidth = 320;
constexpr double maxWidth = 900;
constexpr double minHeight = 150;
constexpr double maxHeight = 520;

} // namespace

ReturnWindowGeometry clampedReturnWindow(ReturnWindowGeometry g, QSizeF area, bool pinned)
{
    const double w = area.width();
    const double h = area.height();
    // In a panel 1000 wide the limit is 750 pinned and 900 floating. The outer max keeps the limit
    // at or above minWidth, as std::clamp requires, so a very narrow panel is overflowed.
    const double widest = std::max(std::min(pinned ? 0.75 * w : w - returnWindowMargin, maxWidth), minWidth);
    const double tallest = std::max(
        std::min(h - returnWindowMargin - returnWindowChrome - (pinned ? 60 : 0), maxHeight), minHeight);
    g.width = std::clamp(g.width, minWidth, widest);
    g.height = std::clamp(g.height, minHeight, tallest);
    // The size must be settled first, since the place is derived from it.
    if (pinned) {
        g.left = w - returnWindowMargin - g.width;
        g.top = (h - returnWindowMargin) - (returnWindowChrome + g.height);
    } else {
        g.left = std::clamp(g.left, 0.0, std::max(0.0, w - g.width));
        g.top = std::clamp(g.top, 0.0, std::max(0.0, h - (returnWindowChrome + g.height)));
    }
    return g;
}

ReturnWindowGeometry restingReturnWindow(bool pinned, const std::optional<QPointF>& position, double width,
    double screenHeight, QSizeF area)
{
    ReturnWindowGeometry g{0, 0, width, screenHeight};
    if (!pinned && position) {
        g.left = position->x();
        g.top = position->y();
    } else {
        g.left = area.width() - returnWindowMargin - width;
        g.top = area.height() - returnWindowMargin - screenHeight - returnWindowChrome;
    }
    return clampedReturnWindow(g, area, pinned);
}

// For a pinned window the clamp recomputes left and top, so the travel has no effect.
ReturnWindowGeometry movedReturnWindow(const ReturnWindowGeometry& from, QPointF delta, QSizeF area, bool pinned)
{
    ReturnWindowGeometry g = from;
    g.left += delta.x();
    g.top += delta.y();
    return clampedReturnWindow(g, area, pinned);
}

ReturnWindowGeometry resizedReturnWindow(
    const ReturnWindowGeometry& from, ReturnWindowEdge edge, QPointF delta, QSizeF area, bool pinned)
{
    using E = ReturnWindowEdge;
    ReturnWindowGeometry g = from;
    if (edge == E::left || edge == E::topLeft)
        g.width -= delta.x();
    else if (edge == E::right || edge == E::bottomRight)
        g.width += delta.x();
    if (edge == E::top || edge == E::topLeft)
        g.height -= delta.y();
    else if (edge == E::bottom || edge == E::bottomRight)
        g.height += delta.y();
    g = clampedReturnWindow(g, area, pinned);
    // The left edge is derived from the clamped width: from left 100 and width 400, a travel of
    // 150 gives 320 rather than 250, so left becomes 180 and the right edge stays at 500.
    if (!pinned && (edge == E::left || edge == E::topLeft)) {
        g.left = from.left + from.width - g.width;
        g = clampedReturnWindow(g, area, pinned);
    }
    return g;
}

double returnWindowRoom(const ReturnWindowGeometry& g, bool pinned, bool placed)
{
    return pinned || !placed ? g.width + 2 * returnWindowMargin : 0;
}

QRectF returnWindowExclusion(const QRectF& box)
{
    return box.adjusted(-16, -12, 16, 28);
}

} // namespace sorel
