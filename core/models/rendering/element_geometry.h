// The outlines drawn for template elements: the closed path of each geometric shape, and the reveal clips that
// let an element appear progressively (a wipe from the top-left corner, a growing iris, a rising water line).
// Pure functions of a box size and the values they are given; the painters and masks only draw them.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace sorel {

// Polygons and stars have this many sides or points at least and at most.
inline constexpr int minShapeSides = 3;
inline constexpr int maxShapeSides = 24;
// Inner vertices of a star lie at this share of the outer ellipse.
inline constexpr double starInnerRadius = 0.45;

// The closed outline of a shape element (triangle, right triangle, rhombus, polygon, star, arrow, double arrow)
// in a box of `size`, origin at the top left, y downwards; any other type gives the box's rectangle.
QPolygonF elementPath(const TemplateElement& element, const QSizeF& size);

// The decorated box a text without line fill, or an icon, stands on: a box of the element's rectangle with its
// fill or gradient, corner radius and border, and no shadow (the shadow is the glyphs'). None when the element
// has no visible fill, no gradient and no border, or is of another kind.
std::optional<TemplateElement> elementBackdrop(const TemplateElement& element);

// The shown part of a wipe: from the top-left corner to (w x wipeX, h x wipeY), fractions clamped to 0..1.
QRectF wipeRect(const QSizeF& size, double wipeX, double wipeY);

// The iris: a circle about the box's centre, through the four corners at progress 1, nothing at 0.
struct IrisCircle {
    QPointF centre;
    double radius = 0;
};
IrisCircle irisCircle(const QSizeF& size, double progress);

// The rising water line: the part of the box below y(x) = base + amplitude x sin(3 pi x / w + phase) shows.
// At progress 0 the line lies on the bottom edge, at 1 a tenth of the height above the top edge.
struct WaveLine {
    double base = 0;
    double amplitude = 0;
    double phase = 0;
    double width = 1;

    double yAt(double x) const;
};
WaveLine waveLine(const QSizeF& size, double progress, double elapsedMs);

} // namespace sorel
