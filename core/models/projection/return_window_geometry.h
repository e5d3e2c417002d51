// Where the return preview window stands over the page panel and how dragging moves and resizes it: docked
// (pinned) in the bottom-right corner, or floating where it was left, always inside the panel and within the
// sizes the window allows. Lengths are logical pixels of the main window; a height is the picture's, without the
// window's chrome (its header and margins).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace sorel {

inline constexpr double returnWindowChrome = 94;
inline constexpr double returnWindowMargin = 16;

struct ReturnWindowGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0; // without the chrome

    // The window's whole box, chrome included.
    QRectF box() const { return QRectF(left, top, width, height + returnWindowChrome); }
    bool operator==(const ReturnWindowGeometry&) const = default;
};

enum class ReturnWindowEdge { left, top, topLeft, right, bottom, bottomRight };

// Held within the sizes the window allows in `area`: pinned, docked 16 px from the right and bottom edges;
// floating, kept inside the panel.
ReturnWindowGeometry clampedReturnWindow(ReturnWindowGeometry g, QSizeF area, bool pinned);

// The geometry of a window at rest: the stored size, and the stored place when floating and one was stored,
// else the bottom-right corner.
ReturnWindowGeometry restingReturnWindow(bool pinned, const std::optional<QPointF>& position, double width,
    double screenHeight, QSizeF area);

// Moved by the pointer's travel (floating windows only).
ReturnWindowGeometry movedReturnWindow(const ReturnWindowGeometry& from, QPointF delta, QSizeF area, bool pinned);

// Resized from one handle by the pointer's travel; the left handles of a floating window keep its right edge.
ReturnWindowGeometry resizedReturnWindow(
    const ReturnWindowGeometry& from, ReturnWindowEdge edge, QPointF delta, QSizeF area, bool pinned);

// The width the page leaves free at its right for the window: its own width and a margin on each side while it
// stands in the corner, docked or floating where it first appeared; none once the operator has placed it.
double returnWindowRoom(const ReturnWindowGeometry& g, bool pinned, bool placed);

// The area flowing text keeps clear beside a docked window whose box is `box` in main-window coordinates.
QRectF returnWindowExclusion(const QRectF& box);

} // namespace sorel
