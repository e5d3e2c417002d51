#include "core/models/rendering/element_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorel {

namespace {

QPolygonF onEllipse(const QSizeF& size, int vertices, double innerFactor)
{
    const double w = size.width();
    const double h = size.height();
    QPolygonF points;
    points.reserve(vertices);
    for (int i = 0; i < vertices; ++i) {
        const double a = i * 2 * std::numbers::pi / vertices - std::numbers::pi / 2;
        const double r = i % 2 == 0 ? 1.0 : innerFactor;
        points << QPointF(w / 2 + std::cos(a) * w / 2 * r, h / 2 + std::sin(a) * h / 2 * r);
    }
    return points;
}

} // namespace

QPolygonF elementPath(const TemplateElement& element, const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    const int sides = std::clamp(element.sides, minShapeSides, maxShapeSides);
    switch (element.type) {
    case ElementType::triangle: return QPolygonF({{w / 2, 0}, {w, h}, {0, h}});
    case ElementType::rightTriangle: return QPolygonF({{0, 0}, {w, h}, {0, h}});
    case ElementType::rhombus: return QPolygonF({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}});
    case ElementType::polygon: return onEllipse(size, sides, 1.0);
    case ElementType::star: return onEllipse(size, 2 * sides, starInnerRadius);
    case ElementType::arrow: {
        const double e = std::min(0.45 * w, h);
        return QPolygonF({{0, 0.3 * h}, {w - e, 0.3 * h}, {w - e, 0}, {w, h / 2}, {w - e, h}, {w - e, 0.7 * h},
            {0, 0.7 * h}});
    }
    case ElementType::doubleArrow: {
        const double e = std::min(0.3 * w, h);
        return QPolygonF({{0, h / 2}, {e, 0}, {e, 0.3 * h}, {w - e, 0.3 * h}, {w - e, 0}, {w, h / 2}, {w - e, h},
            {w - e, 0.7 * h}, {e, 0.7 * h}, {e, h}});
    }
    default: return QPolygonF(QRectF(0, 0, w, h));
    }
}

QRectF wipeRect(const QSizeF& size, double wipeX, double wipeY)
{
    return QRectF(0, 0, size.width() * std::clamp(wipeX, 0.0, 1.0), size.height() * std::clamp(wipeY, 0.0, 1.0));
}

IrisCircle irisCircle(const QSizeF& size, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const double halfW = size.width() / 2;
    const double halfH = size.height() / 2;
    return IrisCircle{QPointF(halfW, halfH), p * std::sqrt(halfW * halfW + halfH * halfH)};
}

double WaveLine::yAt(double x) const
{
    return base + amplitude * std::sin(3 * std::numbers::pi * x / width + phase);
}

WaveLine waveLine(const QSizeF& size, double progress, double elapsedMs)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const double h = size.height();
    const double amplitude = std::min(0.08 * h, 40.0);
    const double swell = std::sin(p * std::numbers::pi);
    // The crest rides on the line: at both ends of the animation the swell is 0 and the line is straight.
    return WaveLine{(1 - 1.1 * p) * h + amplitude * swell, amplitude * swell, elapsedMs / 180,
        std::max(size.width(), 1e-9)};
}

std::optional<TemplateElement> elementBackdrop(const TemplateElement& e)
{
    const bool decorated = e.type == ElementType::icon || (e.type == ElementType::text && !e.lineFill);
    if (!decorated || !(isVisible(e.fill) || e.hasGradient() || e.strokeWidth > 0))
        return std::nullopt;
    TemplateElement box = e;
    box.type = ElementType::rect;
    box.shadow = false;
    return box;
}

} // namespace sorel
