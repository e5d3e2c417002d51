/*
 * Turns template coordinates into screen pixels for the editing canvas and finds which element a
 * point falls on. The scale that editorStage derives is the factor the other functions take, and
 * their boxes count from the stage's corner, so a caller holding content coordinates subtracts the
 * origin first. Hit testing and outlines share one box helper, while the selection frame keeps the
 * plain scaled rectangle and feeds the handles.
 */
#include "core/models/templates/canvas_geometry.h"

#include <algorithm>

namespace sorel {

EditorStage editorStage(double areaWidth, double areaHeight, bool rulers, double zoom)
{
    const double r = rulers ? EditorStage::rulerBand : 0;
    EditorStage s;
    // The tighter side decides the fit: an area of 1000 by 700 without rulers allows a width of
    // 952 by its width and 652 * 16 / 9 = 1159 by its height, so the stage is 952 wide at zoom 1.
    // The minimum applies before the zoom, so a zoom below 1 can still go under it.
    s.width = std::max(std::min(areaWidth - EditorStage::margin - r,
                                (areaHeight - EditorStage::margin - r) * 16 / 9),
                       EditorStage::minWidth)
        * zoom;
    s.height = s.width * 9 / 16;
    s.scale = s.width / canvasWidth;
    s.origin = QPointF(r + 2 + EditorStage::inset, r + 2 + EditorStage::inset);
    s.contentWidth = r + 2 + s.width + 2 * EditorStage::inset + 2;
    s.contentHeight = r + 2 + s.height + 2 * EditorStage::inset + 2;
    return s;
}

namespace {

// A box at least `minWidth` by `minHeight`, raised by `lift` for a line so the line runs through its middle.
QRectF boxOf(const TemplateElement& e, double scale, double lineLift, double lineHeight, double otherHeight)
{
    // A flat line at top 100, with scale 0.5, lift 8 and height 16, gets a box from 42 to 58
    // around its y of 50.
    const bool line = e.type == ElementType::line;
    const QRectF& r = e.rect;
    return QRectF(r.left() * scale, r.top() * scale - (line ? lineLift : 0), std::max(r.width() * scale, 4.0),
                  std::max(r.height() * scale, line ? lineHeight : otherHeight));
}

} // namespace

QRectF elementBox(const TemplateElement& element, double scale)
{
    return boxOf(element, scale, 8, 16, 4);
}

QRectF outlineBox(const TemplateElement& element, double scale)
{
    return boxOf(element, scale, 6, 12, 4).adjusted(-1, -1, 1, 1);
}

int elementAt(const std::vector<TemplateElement>& elements, QPointF point, double scale)
{
    // Later elements lie in front, so the search runs from the end.
    for (int i = int(elements.size()) - 1; i >= 0; --i) {
        const QRectF box = elementBox(elements[std::size_t(i)], scale);
        // Right and bottom edges belong to the next box, as a pointer on a pixel grid sees them.
        if (point.x() >= box.left() && point.x() < box.right() && point.y() >= box.top() && point.y() < box.bottom())
            return i;
    }
    return -1;
}

QRectF selectionFrame(const TemplateElement& element, double scale)
{
    const QRectF& r = element.rect;
    QRectF frame(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
    if (element.type == ElementType::line)
        frame.adjust(0, -6, 0, 6);
    return frame;
}

std::vector<FrameHandle> frameHandles(const TemplateElement& element, double scale)
{
    if (element.locked)
        return {};
    const QRectF f = selectionFrame(element, scale);
    const double cx = f.center().x(), cy = f.center().y();
    if (element.type == ElementType::line)
        return {{QStringLiteral("r"), QPointF(f.right(), cy)}, {QStringLiteral("l"), QPointF(f.left(), cy)}};
    return {{QStringLiteral("tl"), f.topLeft()}, {QStringLiteral("t"), QPointF(cx, f.top())},
            {QStringLiteral("tr"), f.topRight()}, {QStringLiteral("r"), QPointF(f.right(), cy)},
            {QStringLiteral("br"), f.bottomRight()}, {QStringLiteral("b"), QPointF(cx, f.bottom())},
            {QStringLiteral("bl"), f.bottomLeft()}, {QStringLiteral("l"), QPointF(f.left(), cy)}};
}

} // namespace sorel
