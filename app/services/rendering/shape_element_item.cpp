/*
 * Paints one template element: it builds the outline as a path, then draws the shadow, the fill
 * and the border in that order, with a shorter route for lines. margin computes from stroke and
 * shadow how far the painting leaves the element's box, and paint takes the same margin off the
 * item's size to find that box again. The item must therefore be sized as the box plus the margin
 * on every side. Shadows are blurred on the CPU in an image as large as the paint device.
 */
#include "app/services/rendering/shape_element_item.h"

#include "app/services/rendering/template_layer_item.h"
#include "core/models/rendering/element_geometry.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorel::app {

namespace {

// One box blur pass over the alpha channel, along rows (`horizontal`) or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal)
{
    // Needs a non-empty image with 32-bit pixels: at length 0 the clamp below would have no valid
    // index. paintShadow returns earlier for an empty device.
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> alpha(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        // The line is copied first because the blurred values are written back in place and would
        // otherwise enter the sums of later pixels.
        for (int i = 0; i < length; ++i)
            alpha[std::size_t(i)] = qAlpha(at(i));
        // A running sum makes the cost per pixel independent of the radius; indexes past an end
        // repeat the edge pixel. With radius 1, alphas 0 0 255 0 become 0 85 85 85, the last from
        // 255 + 0 + the repeated 0, divided by 3.
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            sum += alpha[std::size_t(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i) {
            const int a = sum / window;
            // Colour is dropped and alpha kept; black is valid premultiplied at any alpha.
            at(i) = qRgba(0, 0, 0, a);
            sum += alpha[std::size_t(std::min(i + radius + 1, length - 1))];
            sum -= alpha[std::size_t(std::max(i - radius, 0))];
        }
    }
}

// Three box passes come close to a Gaussian blur of deviation `sigma`.
void gaussianAlpha(QImage& image, double sigma)
{
    // A box of width w has variance (w² - 1) / 12 and three passes add up, so w = sqrt(12σ² / 3 +
    // 1) and the radius is (w - 1) / 2. For σ = 2 that is 1.56, rounded to 2; for σ = 0.5 it is
    // 0.21, rounded to 0, and the shape stays sharp.
    const int radius = std::max(0, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5)));
    if (radius == 0)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, radius, true);
        boxBlurAlpha(image, radius, false);
    }
}

// The shape filled in `color`, moved by `offset` and blurred, painted under the element.
void paintShadow(QPainter& painter, const QPainterPath& path, QPointF offset, double sigma, QColor color)
{
    const QRect device(QPoint(0, 0), painter.device()->width() > 0
            ? QSize(painter.device()->width(), painter.device()->height()) : QSize());
    if (device.isEmpty())
        return;
    QImage shape(device.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The block ends this painter before the blur writes to the image's bytes.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        // The same transform puts the shadow on the same device pixels as the element, and the
        // offset then applies in the element's coordinates.
        p.setTransform(painter.transform());
        p.translate(offset);
        p.fillPath(path, Qt::black);
    }
    gaussianAlpha(shape, sigma);
    QImage tinted(shape.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        // Keeps the tint in proportion to the shape's alpha: a colour of alpha 128 under a blurred
        // alpha of 128 ends near 64.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, shape);
    }
    painter.save();
    // The image is already in device pixels, so the transform must not be applied to it again.
    painter.resetTransform();
    painter.drawImage(0, 0, tinted);
    painter.restore();
}

// The element's two-colour gradient over `box`: radial from the centre, or linear along its angle.
QBrush fillBrush(const TemplateElement& e, const QRectF& box)
{
    if (!e.hasGradient())
        return QColor::fromRgba(e.fill);
    if (e.radial) {
        // The circle reaches the middle of the longer sides' ends; corners beyond it are filled
        // with the second colour.
        QRadialGradient g(box.center(), std::max(box.width(), box.height()) / 2);
        g.setColorAt(0, QColor::fromRgba(e.fill));
        g.setColorAt(1, QColor::fromRgba(e.fill2));
        return g;
    }
    // 0 degrees runs left to right, 90 top to bottom; the line reaches the box's far corners.
    const double a = e.gradientAngle * std::numbers::pi / 180;
    const QPointF dir(std::cos(a), std::sin(a));
    // Half the box's extent along the direction. For a 200 by 100 box it is 100 at 0 degrees, 50
    // at 90 and about 106 at 45.
    const double half = std::abs(box.width() / 2 * dir.x()) + std::abs(box.height() / 2 * dir.y());
    QLinearGradient g(box.center() - dir * half, box.center() + dir * half);
    g.setColorAt(0, QColor::fromRgba(e.fill));
    g.setColorAt(1, QColor::fromRgba(e.fill2));
    return g;
}

// Separates two conventions used by both margin and paint: boxes keep their border inside and use
// boxShadowSigma, while other shapes centre the stroke on the outline and take half the blur, at
// least 0.1, as deviation.
bool isBox(ElementType type) { return type == ElementType::rect || type == ElementType::ellipse; }

// A box's shadow blur radius as a deviation, as decorated boxes take it.
double boxShadowSigma(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

} // namespace

ShapeElementItem::ShapeElementItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ShapeElementItem::setElement(const QVariant& element)
{
    // A variant that cannot be converted yields a default TemplateElement.
    const TemplateElement next = element.value<TemplateElement>();
    if (next == element_)
        return;
    element_ = next;
    emit elementChanged();
    update();
}

void ShapeElementItem::setUnit(double unit)
{
    if (unit == unit_)
        return;
    unit_ = unit;
    // margin depends on the unit and shares this signal, so bindings that size the item follow.
    emit elementChanged();
    update();
}

double ShapeElementItem::margin() const
{
    const TemplateElement& e = element_;
    double reach = 0;
    if (e.type == ElementType::line)
        reach = std::max(e.strokeWidth * unit_, 0.5) / 2;
    else if (!isBox(e.type) && e.strokeWidth > 0)
        reach = e.strokeWidth * unit_ / 2;
    if (e.shadow) {
        // Must match the deviation used in paint, or the shadow would be cut off. A box with
        // offsets 4 and 2, blur 10 and unit 1 has σ = 6.27, so it reaches 4 + 18.8 and the margin
        // is 23.
        const double sigma = isBox(e.type) ? boxShadowSigma(e.shadowBlur * unit_) : std::max(e.shadowBlur * unit_ / 2, 0.1);
        reach = std::max(reach, std::max(std::abs(e.shadowDx), std::abs(e.shadowDy)) * unit_ + 3 * sigma);
    }
    return std::ceil(reach);
}

void ShapeElementItem::paint(QPainter* painter)
{
    const TemplateElement& e = element_;
    const double m = margin();
    // An item smaller than its margins gives an empty box instead of negative sizes.
    const QRectF box(m, m, std::max(width() - 2 * m, 0.0), std::max(height() - 2 * m, 0.0));
    painter->setRenderHint(QPainter::Antialiasing);

    if (e.type == ElementType::line) {
        if (!sorel::isVisible(e.stroke))
            return;
        QPen pen(QColor::fromRgba(e.stroke), std::max(e.strokeWidth * unit_, 0.5));
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // The line runs at mid-height across the box; its round caps extend half the pen width
        // into the margin.
        painter->drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        return;
    }

    QPainterPath path;
    double inset = 0;
    if (isBox(e.type)) {
        // Box borders lie inside the box.
        inset = e.strokeWidth > 0 ? e.strokeWidth * unit_ / 2 : 0;
        if (e.type == ElementType::ellipse) {
            // An ellipse is drawn as a centred circle on the shorter side: a 200 by 100 box gets
            // diameter 100.
            const double d = std::min(box.width(), box.height());
            path.addEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        } else if (e.radius > 0) {
            path.addRoundedRect(box, e.radius * unit_, e.radius * unit_);
        } else {
            path.addRect(box);
        }
    } else {
        // inset stays 0 here, so the border straddles the outline and its outer half falls in the
        // margin.
        path.addPolygon(elementPath(e, box.size()).translated(box.topLeft()));
        path.closeSubpath();
    }

    if (e.shadow && sorel::isVisible(e.shadowColor)) {
        const double sigma = isBox(e.type) ? boxShadowSigma(e.shadowBlur * unit_) : std::max(e.shadowBlur * unit_ / 2, 0.1);
        paintShadow(*painter, path, QPointF(e.shadowDx, e.shadowDy) * unit_, sigma, QColor::fromRgba(e.shadowColor));
    }
    painter->fillPath(path, fillBrush(e, box));
    if (e.strokeWidth > 0 && sorel::isVisible(e.stroke)) {
        QPen pen(QColor::fromRgba(e.stroke), e.strokeWidth * unit_);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        if (inset > 0) {
            // Stroke the outline shrunk by half the border so the whole border stays inside.
            QPainterPath inner;
            if (e.type == ElementType::ellipse) {
                // With diameter 100 and border 10 the stroked circle has diameter 90, and the pen
                // covers 80 to 100.
                const double d = std::min(box.width(), box.height()) - 2 * inset;
                inner.addEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
            } else {
                const QRectF r = box.adjusted(inset, inset, -inset, -inset);
                // Shrinking the radius by the inset keeps the outer corner as asked: radius 12
                // with border 8 strokes at 8, whose outer edge is 12 again.
                const double radius = std::max(e.radius * unit_ - inset, 0.0);
                radius > 0 ? inner.addRoundedRect(r, radius, radius) : inner.addRect(r);
            }
            painter->drawPath(inner);
        } else {
            painter->drawPath(path);
        }
    }
}

} // namespace sorel::app

#include "moc_shape_element_item.cpp"
