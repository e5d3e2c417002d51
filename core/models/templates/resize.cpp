/*
 * Works out an element's rectangle from a dragged handle, and restores the least size after a
 * snap. Both functions move only the edges named by the letters they get and hold each against the
 * opposite one.
 */
#include "core/models/templates/resize.h"

#include <algorithm>

namespace sorel {

QRectF resizedRect(const QRectF& start, const QString& key, QPointF offset, bool keepRatio, bool isLine)
{
    // A line may be flat, so only its width has a least size.
    const double m = isLine ? 0 : minResizeSize;
    const double L = start.left(), T = start.top(), R = start.right(), B = start.bottom();
    // With L 0 and R 100, an offset of 150 stops the left edge at 90.
    const double left = key.contains(u'l') ? std::min(L + offset.x(), R - minResizeSize) : L;
    const double right = key.contains(u'r') ? std::max(R + offset.x(), left + minResizeSize) : R;
    const double top = key.contains(u't') ? std::min(T + offset.y(), B - m) : T;
    const double bottom = key.contains(u'b') ? std::max(B + offset.y(), top + m) : B;
    const bool corner = key.size() == 2;
    if (isLine || !corner || !keepRatio || start.width() <= 0 || start.height() <= 0)
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    // The width alone drives the height: 200 by 100 dragged to a width of 300 becomes 150 high.
    const double w = right - left;
    const double h = (B - T) * w / (R - L);
    const double newLeft = key.contains(u'l') ? R - w : L;
    const double newTop = key.contains(u't') ? B - h : T;
    return QRectF(newLeft, newTop, w, h);
}

QRectF withLeastSize(const QRectF& rect, const QString& edges, bool isLine)
{
    const double m = isLine ? 0 : minResizeSize;
    double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    if (edges.contains(u'l'))
        left = std::min(left, right - minResizeSize);
    else if (edges.contains(u'r'))
        right = std::max(right, left + minResizeSize);
    if (edges.contains(u't'))
        top = std::min(top, bottom - m);
    else if (edges.contains(u'b'))
        bottom = std::max(bottom, top + m);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace sorel
