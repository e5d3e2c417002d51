#include "core/models/rendering/star_field.h"

#include "core/models/rendering/effect_painter.h"

#include <algorithm>
#include <cmath>

namespace sorel {

StarField starFieldAt(const TemplateElement& element, double effectMs, double scale, QSizeF size)
{
    const double t = effectMs / 1000 * element.speed;
    const double w = size.width();
    const double h = size.height();
    const EffectColours colours = effectColoursOf(element);
    StarField field;
    const int n = effectItemCount(EffectKind::stars, element.density);
    field.stars.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        QColor c = i % 7 == 0 ? colours.second : i % 5 != 0 ? colours.first : colours.third;
        const double twinkle = 0.3 + 0.7 * (0.5 + 0.5 * std::sin((2 * unitHash(i, 4) + 1) * t + i));
        c.setAlphaF(float(std::clamp(c.alphaF() * twinkle, 0.0, 1.0)));
        const double r3 = unitHash(i, 3);
        field.stars.push_back(
            {QPointF(unitHash(i, 1) * w, unitHash(i, 2) * h), (1.8 * r3 * r3 + 0.6) * 2.2 * scale, c});
    }
    const double u = t / 5;
    const double q = std::floor(u);
    const double e = u - q;
    if (e < 0.25) {
        const QPointF start((0.6 * unitHash(q, 8) + 0.2) * w, 0.3 * h * unitHash(q, 9));
        const QPointF travel = QPointF(0.25 * w, 0.15 * h) * (e / 0.25);
        field.shootingStar = ShootingStar{start + 0.6 * travel, start + travel, 3 * scale + 0.5, colours.first};
    }
    return field;
}

} // namespace sorel
