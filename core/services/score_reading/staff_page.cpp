/*
 * Turns the text page and the path objects of one PDF page into the plain records of a `Page`. A
 * path is cut into subpaths, which are sorted by their own form: one with a curve becomes a curve
 * record, a straight filled one a line, a shape or both, and a straight stroked one a line per
 * segment. Characters are copied in their order, surrogate pairs merged into one. The records hold
 * plain values, so the result does not depend on the lifetime of its inputs.
 */
#include "core/services/score_reading/staff_page.h"

#include <algorithm>
#include <cmath>

namespace sorel::detail {

namespace {

// How far a point may lie from a side of its bounding box for the outline to count as an axis-aligned rectangle.
constexpr double rectangleTolerance = 0.05;
// A filled rectangle is also a shape when it is thicker than this and more than twice as wide as high.
constexpr double thickBar = 0.2;

struct Subpath {
    std::vector<PdfPoint> points;
    bool curved = false;
};

std::vector<Subpath> subpathsOf(const PdfPathObject& path)
{
    std::vector<Subpath> subpaths;
    Subpath current;
    const auto close = [&] {
        // A lone Move draws nothing and is dropped here; `shapeOf` and the rule of at least 2
        // points in a `Shape` rely on this.
        if (current.points.size() >= 2)
            subpaths.push_back(std::move(current));
        // The points were moved away or are to be discarded, and the curve mark must not pass to
        // the next subpath.
        current = {};
    };
    for (const PdfSegment& segment : path.segments) {
        if (segment.kind == PdfSegmentKind::Move)
            close();
        else if (segment.kind == PdfSegmentKind::Bezier)
            current.curved = true;
        current.points.push_back(segment.point);
    }
    close();
    return subpaths;
}

Shape shapeOf(std::vector<PdfPoint> points)
{
    Shape shape;
    // These iterators point into `points`, which must not be empty; the box is read through them
    // before the points are moved out.
    const auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                                  [](PdfPoint a, PdfPoint b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                                  [](PdfPoint a, PdfPoint b) { return a.y < b.y; });
    shape.x0 = minX->x;
    shape.x1 = maxX->x;
    shape.y0 = minY->y;
    shape.y1 = maxY->y;
    shape.points = std::move(points);
    return shape;
}

bool isRectangle(const Shape& shape)
{
    return std::all_of(shape.points.begin(), shape.points.end(), [&shape](PdfPoint p) {
        // A point must be near a vertical and a horizontal side at once, that is, near a corner.
        // The slanted beam (0,0), (0,3), (20,7), (20,4) fails, as y = 3 is far from both 0 and 7.
        const bool onX = std::abs(p.x - shape.x0) < rectangleTolerance || std::abs(p.x - shape.x1) < rectangleTolerance;
        const bool onY = std::abs(p.y - shape.y0) < rectangleTolerance || std::abs(p.y - shape.y1) < rectangleTolerance;
        return onX && onY;
    });
}

void classify(Page& page, Subpath subpath, const PdfPathObject& path)
{
    // Tested before fill and stroke, so one Bezier segment is enough to make the whole subpath a
    // curve, however it is painted.
    if (subpath.curved) {
        page.curves.push_back(shapeOf(std::move(subpath.points)));
        return;
    }
    if (path.fill != PdfFillRule::None) {
        Shape shape = shapeOf(std::move(subpath.points));
        const double height = shape.y1 - shape.y0;
        const double width = shape.x1 - shape.x0;
        const bool rectangle = isRectangle(shape);
        if (rectangle) {
            // The line runs through the middle of the longer side and the shorter side is its
            // thickness: x 10 to 110 and y 50 to 50.4 give a line at y 50.2 of thickness 0.4.
            if (width >= height)
                page.lines.push_back({shape.x0, shape.x1, (shape.y0 + shape.y1) / 2, (shape.y0 + shape.y1) / 2, height});
            else
                page.lines.push_back({(shape.x0 + shape.x1) / 2, (shape.x0 + shape.x1) / 2, shape.y0, shape.y1, width});
        }
        // A bar 10 wide and 2.5 high is recorded both as a line and as a shape; one 100 wide and
        // 0.1 high stays a line. The shape is moved last because the line needs its box.
        if (!rectangle || (height > thickBar && width > 2 * height))
            page.shapes.push_back(std::move(shape));
        return;
    }
    if (path.stroked) {
        for (size_t i = 1; i < subpath.points.size(); ++i) {
            const PdfPoint p = subpath.points[i - 1];
            const PdfPoint q = subpath.points[i];
            page.lines.push_back({std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y),
                                  path.strokeThickness});
        }
    }
}

} // namespace

Page Page::extract(double width, const PdfTextPage& text, const std::vector<PdfPathObject>& paths)
{
    Page page;
    page.width = width;
    // A non-BMP character is two units of the text page with one box: it is one character here.
    for (size_t i = 0; i < text.chars.size(); ++i) {
        const PdfChar& c = text.chars[i];
        int unicode = c.unicode;
        // The index moves past the second unit here, while `c` still refers to the first, whose
        // index and box the record takes.
        if (QChar::isHighSurrogate(c.unicode) && i + 1 < text.chars.size()
            && QChar::isLowSurrogate(text.chars[i + 1].unicode))
            unicode = static_cast<int>(QChar::surrogateToUcs4(c.unicode, text.chars[++i].unicode));
        if (unicode == 0)
            continue;
        page.chars.push_back({c.index, unicode, c.box.left, c.box.right, c.box.bottom, c.box.top, c.origin.x,
                              c.origin.y, c.generated});
    }
    for (const PdfPathObject& path : paths)
        for (Subpath& subpath : subpathsOf(path))
            classify(page, std::move(subpath), path);
    return page;
}

} // namespace sorel::detail
