// A cheap blur for painted shapes: what `draw` paints is drawn at a reduced resolution over `area` and stretched
// back smoothly, which comes close to a blur of about `sigma` pixels at a fraction of a real one's cost.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace sorel {

template <typename Draw>
void paintBlurred(QPainter& painter, QRectF area, double sigma, Draw draw)
{
    if (sigma < 1) {
        draw(painter);
        return;
    }
    const double factor = std::max(2.0, sigma);
    const QRectF grown = area.adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    const QSize size(std::max(1, int(std::ceil(grown.width() / factor))), std::max(1, int(std::ceil(grown.height() / factor))));
    QImage small(size, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(1 / factor, 1 / factor);
        p.translate(-grown.topLeft());
        draw(p);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(grown.topLeft(), QSizeF(size.width() * factor, size.height() * factor)), small);
    painter.restore();
}

} // namespace sorel
