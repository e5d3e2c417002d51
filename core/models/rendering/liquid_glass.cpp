/*
 * Turns a glass element's settings into the numbers its pane is drawn with, and paints the light
 * that lies over a liquid pane. Blur, liquid strength and corner radius are scaled and faded into
 * one look, while the refracting body, the blur taps and the texture size are worked out
 * separately from plain numbers. No state is kept between calls. The light is built from back to
 * front out of one outline, moved inward by a different amount for each layer.
 */
#include "core/models/rendering/liquid_glass.h"

#include "core/models/rendering/reduced_blur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace sorel {

bool elementGlassy(const TemplateElement& e)
{
    if (e.glass <= 0 && e.liquid <= 0)
        return false;
    switch (e.type) {
    case ElementType::rect:
    case ElementType::ellipse:
    case ElementType::text:
    case ElementType::icon: return true;
    default: return false;
    }
}

GlassPlacement glassPlacement(const QTransform& t, QSizeF size)
{
    // The 4 x 4 matrix of a 2D transform, column by column.
    return {t.m11(), t.m12(), 0, t.m13(), t.m21(), t.m22(), 0, t.m23(), 0, 0, 1, 0, t.m31(), t.m32(), 0, t.m33(),
        size.width(), size.height()};
}

bool glassMoved(const std::optional<GlassPlacement>& now, const std::optional<GlassPlacement>& last)
{
    if (now.has_value() != last.has_value())
        return true;
    if (!now)
        return false;
    // Both placements hold a value here, as the two checks above returned otherwise. The width and
    // height at the end of the array are compared as well, so a resized pane counts as moved.
    for (std::size_t i = 0; i < now->size(); ++i)
        if (std::abs((*now)[i] - (*last)[i]) > 0.01)
            return true;
    return false;
}

GlassPaneLook glassPaneLook(const GlassPaneInputs& in)
{
    GlassPaneLook look;
    if (in.fade <= 0) {
        look.hidden = true;
        return look;
    }
    // The one factor `o` fades backdrop, blur and liquid together. With blur 20, scale 1.5,
    // opacity 0.8 and fade 0.5, `o` is 0.4 and sigma 20 * 1.5 * 0.4 = 12 pixels. The corner radius
    // is scaled but not faded.
    const double o = std::clamp(in.opacity, 0.0, 1.0) * std::min(in.fade, 1.0);
    look.backdropOpacity = o;
    look.sigma = std::max(0.0, in.blur * in.scale * o);
    look.strength = std::max(0.0, in.liquid * o);
    look.cornerRadius = in.oval ? 0 : std::clamp(in.radius * in.scale, 0.0,
        std::min(in.size.width(), in.size.height()) / 2);
    return look;
}

std::optional<LiquidShape> liquidShape(QSizeF size, double radius, double liquid, bool oval, const QTransform& m)
{
    if (liquid <= 0 || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    // A determinant of zero means the pane is squeezed to a line, so no way leads from window
    // pixels back to pane units.
    const double det = m.m11() * m.m22() - m.m12() * m.m21();
    if (std::abs(det) <= 1e-9)
        return std::nullopt;
    LiquidShape s;
    s.halfWidth = size.width() / 2;
    s.halfHeight = size.height() / 2;
    const double shorter = std::min(s.halfWidth, s.halfHeight);
    s.cornerRadius = std::min(radius, shorter);
    // A 200 x 100 pane at liquid 0.5 has a shorter half of 50, so its rim is 50 * (0.225 + 0.35) =
    // 28.75 wide and its lens 0.85. The floor of 2 keeps a rim on very thin panes.
    s.rim = std::max(shorter, 2.0) * (0.45 * liquid + 0.35);
    s.lens = 0.5 * liquid + 0.6;
    s.liquid = liquid;
    s.oval = oval;
    return s;
}

QSize refractionTextureSize(QSizeF size, double texel)
{
    // At 4 units per texel the step is 2, so a length of 101 takes 51 texels. The 1e-6 keeps a
    // quotient such as 50.0000000001 from rounding up to one texel too many.
    const double step = std::max(1.0, texel / 2);
    const auto side = [step](double length) { return std::max(1, int(std::ceil(length / step - 1e-6))); };
    return {side(size.width()), side(size.height())};
}

GlassBlurTaps glassBlurTaps(double sigma)
{
    GlassBlurTaps taps;
    // Written as a negation so that NaN also ends here, with the centre tap alone.
    if (!(sigma >= 0.3))
        return taps;
    constexpr int widest = 8;
    const int reach = std::min(widest, int(std::ceil(3 * sigma)));
    std::array<double, widest + 1> w{};
    double total = 0;
    for (int i = 0; i <= reach; ++i) {
        w[std::size_t(i)] = std::exp(-double(i * i) / (2 * sigma * sigma));
        total += i == 0 ? w[0] : 2 * w[std::size_t(i)];
    }
    // With sigma 1 the reach is 3, and the weights 1, 0.607, 0.135 and 0.011 sum to 2.506 over
    // both sides. The centre gets 0.399, the first pair 0.296 at offset 1.18 and the second 0.004
    // at offset 3, as the texel beyond the reach weighs nothing.
    taps.centre = w[0] / total;
    // Texels i and i + 1 taken at once: their linear mix, placed where it weighs them as they weigh.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t a = 2 * k + 1;
        const double pair = w[a] + w[a + 1];
        if (pair <= 0)
            continue;
        taps.offsets[k] = (double(a) * w[a] + double(a + 1) * w[a + 1]) / pair;
        taps.weights[k] = pair / total;
    }
    return taps;
}

namespace {

// The pane's outline moved inward by `inset`: edges in, corner radii smaller by as much.
QPainterPath liquidOutline(const QRectF& rect, double radius, bool oval, double inset)
{
    QPainterPath path;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    if (r.width() <= 0 || r.height() <= 0)
        return path;
    if (oval)
        path.addEllipse(r);
    else {
        const double corner = std::max(0.0, radius - inset);
        path.addRoundedRect(r, corner, corner);
    }
    return path;
}

QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, float(std::clamp(alpha, 0.0, 1.0))); }
QColor blackAt(double alpha) { return QColor::fromRgbF(0, 0, 0, float(std::clamp(alpha, 0.0, 1.0))); }

} // namespace

void paintLiquidLight(QPainter& painter, const QRectF& rect, double radius, double strength, double scale, bool oval)
{
    if (rect.isEmpty() || strength <= 0)
        return;
    const double s = strength;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double shorter = std::min(rect.width(), rect.height());

    // Sheen: a white glow from the top fading out a little past the middle.
    QLinearGradient sheen(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.top() + 0.55 * rect.height()));
    sheen.setColorAt(0, whiteAt(0.2 * s));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(liquidOutline(rect, radius, oval, 0), sheen);

    // Inner shadow, darker toward the bottom right.
    const double c = std::max(0.06 * shorter, 2.0);
    QLinearGradient shade(rect.topLeft(), rect.bottomRight());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.55, blackAt(0.1 * s));
    shade.setColorAt(1, blackAt(0.22 * s));
    // A stroke of width `c` centred `c / 2` inside the outline has its outer edge on the outline,
    // so before blurring it darkens only the inside.
    const QPainterPath shadowPath = liquidOutline(rect, radius, oval, c / 2);
    paintBlurred(painter, shadowPath.boundingRect().adjusted(-c, -c, c, c), 0.6 * c, [&](QPainter& p) {
        p.strokePath(shadowPath, QPen(QBrush(shade), c));
    });

    // Inner highlight.
    const double e = std::max(0.035 * shorter, 1.5);
    const QPainterPath highlightPath = liquidOutline(rect, radius, oval, e);
    paintBlurred(painter, highlightPath.boundingRect().adjusted(-e, -e, e, e), 0.8 * e, [&](QPainter& p) {
        p.strokePath(highlightPath, QPen(whiteAt(0.18 * s), e));
    });

    // Rim, bright at the top left and bottom right.
    const double f = std::max(1.4 * scale * (s + 1), 1.0);
    QLinearGradient rim(rect.topLeft(), rect.bottomRight());
    rim.setColorAt(0, whiteAt(0.95 * s));
    rim.setColorAt(0.35, whiteAt(0.12 * s));
    rim.setColorAt(0.65, whiteAt(0.1 * s));
    rim.setColorAt(1, whiteAt(0.55 * s));
    painter.strokePath(liquidOutline(rect, radius, oval, f / 2), QPen(QBrush(rim), f));
    painter.restore();
}

} // namespace sorel
