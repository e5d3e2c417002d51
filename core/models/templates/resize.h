// Resizing an element by one of its eight frame handles, in template pixels: the handle's letters name the edges
// it moves ("t", "r", "b", "l"), the opposite edges stay, and a box keeps at least 10 pixels each way (a line only
// its width). With the ratio kept on a corner the opposite corner stays and the height follows the width.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

namespace sorel {

inline constexpr double minResizeSize = 10;

// The rectangle after dragging the handle `key` by `offset` from `start`.
QRectF resizedRect(const QRectF& start, const QString& key, QPointF offset, bool keepRatio, bool isLine);

// The least size again on a rectangle whose dragged `edges` were moved afterwards (snapped): a dragged edge that
// came too near or crossed its opposite one goes back to the least size from it; an edge not dragged never moves.
QRectF withLeastSize(const QRectF& rect, const QString& edges, bool isLine);

} // namespace sorel
