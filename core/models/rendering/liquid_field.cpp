/*
 * Works out the blobs of a liquid effect for one moment directly from the element, the time and
 * the box, without stepping from an earlier frame. The detail size rests on the same radius
 * constants as the blobs, so the two must change together.
 */
#include "core/models/rendering/liquid_field.h"

#include "core/models/rendering/effect_painter.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {
// A blob's radius is this much of the box's longer side at least, before it breathes by `breathing` either way.
constexpr double smallestBlob = 0.35;
constexpr double breathing = 0.12;
} // namespace

LiquidField liquidFieldAt(const TemplateElement& element, double effectMs, QSizeF size)
{
    const double t = effectMs / 1000 * element.speed;
    const double w = size.width();
    const double h = size.height();
    const EffectColours c = effectColoursOf(element);
    // Blobs take these in turn; the sixth starts again at the first entry.
    const QColor palette[] = {c.third, c.second, c.first, mixColours(c.second, Qt::white, 0.25), c.third};
    LiquidField field{c.first, c.second, {}};
    const double m = std::max(w, h);
    const int n = effectItemCount(EffectKind::liquid, element.density);
    field.blobs.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // The swing of 0.42 about the middle keeps centres between 8% and 92% of each side, while
        // the terms in i set the blobs apart.
        const QPointF centre((0.5 + 0.42 * std::sin((0.12 * unitHash(i, 1) + 0.13) * 2 * t + 1.7 * i)) * w,
            (0.5 + 0.42 * std::cos((0.12 * unitHash(i, 2) + 0.11) * 2 * t + 2.3 * i)) * h);
        const double radius = (0.2 * unitHash(i, 3) + smallestBlob) * m * (1 + breathing * std::sin(i + 0.5 * t));
        field.blobs.push_back({centre, radius, palette[std::size_t(i) % std::size(palette)]});
    }
    return field;
}

double liquidFieldDetail(QSizeF size)
{
    // A thirty-second of the smallest radius: for 1000 × 500, 0.35 × 0.88 × 1000 / 32 = 9.625.
    return smallestBlob * (1 - breathing) * std::max(size.width(), size.height()) / 32;
}

} // namespace sorel
