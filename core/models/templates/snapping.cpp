/*
 * Computes the grid lines and ruler ticks of the editing canvas and pulls a dragged rectangle onto
 * nearby lines. snapRect gathers the candidate x and y positions through candidatesOf, which takes
 * the grid's share from EditorGrid::lines. A move then picks one shift per axis with bestShift,
 * while a resize sends each dragged edge through snapTo on its own. Nothing is kept between calls:
 * every result follows from the arguments alone.
 */
#include "core/models/templates/snapping.h"

#include "core/models/templates/num_field.h"

#include <algorithm>
#include <cmath>

namespace sorel {

double EditorGrid::step() const
{
    // At least 1, so a count of 0 cannot divide by zero.
    return spacing / std::max(subdivisions, 1);
}

std::vector<double> EditorGrid::lines(double extent) const
{
    std::vector<double> found;
    const double s = step();
    if (s <= 0)
        return found;
    // Each line from its index, never by adding steps, which drifts away from the extent.
    const auto last = static_cast<long>(std::floor(extent / s + 1e-9));
    found.reserve(std::size_t(last) + 2);
    for (long i = 0; i <= last; ++i)
        found.push_back(double(i) * s);
    if (std::abs(found.back() - extent) > 1e-9 * extent)
        found.push_back(extent);
    else
        found.back() = extent;
    return found;
}

EditorGrid EditorGrid::withTypedSpacing(const QString& typed) const
{
    EditorGrid next = *this;
    if (const std::optional<double> value = parseNumField(typed))
        next.spacing = std::clamp(*value, minSpacing, maxSpacing);
    return next;
}

EditorGrid EditorGrid::withTypedSubdivisions(const QString& typed) const
{
    EditorGrid next = *this;
    // Rounded before clamping: 2.5 gives 3, 0 gives 1 and 40 gives 12.
    if (const std::optional<double> value = parseNumField(typed))
        next.subdivisions = int(std::clamp(std::round(*value), 1.0, double(maxSubdivisions)));
    return next;
}

double rulerMajorStep(double scale)
{
    return 100 * scale >= 30 ? 100 : 200;
}

std::vector<RulerTick> rulerTicks(double scale, double extent)
{
    const int major = int(rulerMajorStep(scale));
    std::vector<RulerTick> ticks;
    // Whole steps of 25 or 50 keep the remainder tests exact. Unlike the grid, the extent gets no
    // tick of its own: at 25, a 1080 ruler ends at 1075.
    for (int v = 0; v <= extent; v += major / 4)
        ticks.push_back({double(v), v % major == 0, v % (2 * major) == 0 ? std::optional(v) : std::nullopt});
    return ticks;
}

SnapMatch snapTo(double value, const std::vector<double>& candidates, double threshold)
{
    std::optional<double> kept;
    for (const double c : candidates) {
        const double distance = std::abs(c - value);
        if (distance <= threshold && (!kept || distance < std::abs(*kept - value)))
            kept = c;
    }
    return kept ? SnapMatch{*kept, kept} : SnapMatch{value, std::nullopt};
}

namespace {

struct Candidates {
    std::vector<double> xs;
    std::vector<double> ys;
};

Candidates candidatesOf(const SnapInput& in)
{
    Candidates c;
    if (in.snap) {
        c.xs = {0, canvasWidth / 2, canvasWidth};
        c.ys = {0, canvasHeight / 2, canvasHeight};
        for (const SnapElement& e : in.elements) {
            // The dragged element would otherwise catch on its own edges at distance 0. Other
            // selected elements are left out only in a move; in a resize they still offer their
            // lines.
            if (e.id == in.dragged || e.hidden || (in.move && in.chosen.contains(e.id)))
                continue;
            const QRectF& r = e.rect;
            c.xs.insert(c.xs.end(), {r.left(), r.left() + (r.right() - r.left()) / 2, r.right()});
            c.ys.insert(c.ys.end(), {r.top(), r.top() + (r.bottom() - r.top()) / 2, r.bottom()});
        }
    }
    if (in.grid.on) {
        const std::vector<double> xs = in.grid.lines(canvasWidth), ys = in.grid.lines(canvasHeight);
        c.xs.insert(c.xs.end(), xs.begin(), xs.end());
        c.ys.insert(c.ys.end(), ys.begin(), ys.end());
    }
    return c;
}

// The shift that brings the nearest of the anchors onto a line, and that line.
SnapMatch bestShift(std::initializer_list<double> anchors, const std::vector<double>& lines, double threshold)
{
    std::optional<double> bestAnchor, bestLine;
    for (const double anchor : anchors) {
        const SnapMatch m = snapTo(anchor, lines, threshold);
        if (m.candidate && (!bestLine || std::abs(*m.candidate - anchor) < std::abs(*bestLine - *bestAnchor))) {
            bestAnchor = anchor;
            bestLine = m.candidate;
        }
    }
    return bestLine ? SnapMatch{*bestLine - *bestAnchor, bestLine} : SnapMatch{0, std::nullopt};
}

} // namespace

SnapResult snapRect(const SnapInput& in, const QRectF& rect)
{
    if (!in.snap && !in.grid.on)
        return {rect, {}, {}};
    const Candidates c = candidatesOf(in);
    // The reach is constant on screen: at scale 0.5 it is 12 template pixels. The scale must be
    // above 0.
    const double t = snapDistance / in.scale;
    SnapResult result;
    if (in.move) {
        const double l = rect.left(), r = rect.right(), top = rect.top(), b = rect.bottom();
        const SnapMatch x = bestShift({l, l + (r - l) / 2, r}, c.xs, t);
        const SnapMatch y = bestShift({top, top + (b - top) / 2, b}, c.ys, t);
        // One shift per axis moves both sides alike, so the size is kept.
        result.rect = rect.translated(x.value, y.value);
        // With only the grid on, the rectangle still snaps but shows no guide.
        if (in.snap && x.candidate)
            result.guidesX.push_back(*x.candidate);
        if (in.snap && y.candidate)
            result.guidesY.push_back(*y.candidate);
        return result;
    }
    double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    const auto edge = [&](char letter, double& value, const std::vector<double>& lines, std::vector<double>& guides) {
        // An edge that is not being dragged keeps its position and adds no guide.
        if (!in.edges.contains(QLatin1Char(letter)))
            return;
        const SnapMatch m = snapTo(value, lines, t);
        value = m.value;
        if (in.snap && m.candidate)
            guides.push_back(*m.candidate);
    };
    edge('l', left, c.xs, result.guidesX);
    edge('r', right, c.xs, result.guidesX);
    edge('t', top, c.ys, result.guidesY);
    edge('b', bottom, c.ys, result.guidesY);
    result.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    return result;
}

} // namespace sorel
