#include "core/models/rendering/effect_painter.h"

#include "core/models/rendering/liquid_field.h"
#include "core/models/rendering/reduced_blur.h"
#include "core/models/rendering/star_field.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace sorel {

namespace {

constexpr double pi = std::numbers::pi;

struct EffectName {
    const char* name;
    EffectKind kind;
};
constexpr std::array<EffectName, 12> effectNames{{
    {"rubans", EffectKind::ribbons}, {"vagues", EffectKind::waves}, {"aurore", EffectKind::aurora},
    {"particules", EffectKind::particles}, {"bokeh", EffectKind::bokeh}, {"rayons", EffectKind::rays},
    {"etoiles", EffectKind::stars}, {"confettis", EffectKind::confetti}, {"points", EffectKind::pattern},
    {"lignes", EffectKind::pattern}, {"grille", EffectKind::pattern}, {"cercles", EffectKind::pattern},
}};

// Items of each counted kind: round(factor x density + offset) held between low and high.
struct ItemCount {
    EffectKind kind;
    double factor;
    double offset;
    int low;
    int high;
};
constexpr std::array<ItemCount, 9> itemCounts{{
    {EffectKind::liquid, 2, 4, 3, liquidBlobLimit}, {EffectKind::confetti, 90, 0, 5, 400}, {EffectKind::stars, 160, 0, 10, 600},
    {EffectKind::rays, 9, 0, 3, 30}, {EffectKind::bokeh, 22, 0, 3, 80}, {EffectKind::particles, 60, 0, 5, 300},
    {EffectKind::aurora, 1, 3, 2, 7}, {EffectKind::waves, 1, 3, 2, 7}, {EffectKind::ribbons, 1.5, 3, 2, 8},
}};

double fract(double x) { return x - std::floor(x); }

// The remainder with the sign of the divisor.
double modulo(double x, double m) { return x - m * std::floor(x / m); }

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor colorOr(json::Argb argb, json::Argb fallback)
{
    return QColor::fromRgba(qAlpha(argb) > 0 ? argb : fallback);
}

void disc(QPainter& p, QPointF centre, double radius, const QBrush& brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(centre, radius, radius);
}

// A disc shaded from the centre outwards through `stops`.
void glowDisc(QPainter& p, QPointF centre, double radius, const QGradientStops& stops)
{
    if (radius <= 0)
        return;
    QRadialGradient g(centre, radius);
    g.setStops(stops);
    disc(p, centre, radius, g);
}

// Everything one frame needs: the box, the time, the density, the scale and the three colours.
class Frame {
public:
    Frame(const EffectPainter& painter, QSizeF size, const EffectColours& colours)
        : e_(painter.element)
        , ms_(painter.effectMs)
        , w_(size.width())
        , h_(size.height())
        , t_(painter.effectMs / 1000 * painter.element.speed)
        , k_(painter.element.density)
        , s_(painter.scale)
        , c1_(colours.first)
        , c2_(colours.second)
        , c3_(colours.third)
    {
    }

    void draw(QPainter& p, EffectKind kind) const
    {
        switch (kind) {
        case EffectKind::liquid: return liquid(p);
        case EffectKind::pattern: return pattern(p);
        case EffectKind::confetti: return confetti(p);
        case EffectKind::stars: return stars(p);
        case EffectKind::rays: return rays(p);
        case EffectKind::bokeh: return bokeh(p);
        case EffectKind::particles: return particles(p);
        case EffectKind::aurora: return aurora(p);
        case EffectKind::waves: return waves(p);
        case EffectKind::ribbons: return ribbons(p);
        }
    }

private:
    int count(EffectKind kind) const { return effectItemCount(kind, k_); }
    static const QColor& of(const std::vector<QColor>& palette, int i) { return palette[std::size_t(i) % palette.size()]; }

    void liquid(QPainter& p) const
    {
        const LiquidField field = liquidFieldAt(e_, ms_, QSizeF(w_, h_));
        QLinearGradient background(0, 0, w_, h_);
        background.setColorAt(0, field.from);
        background.setColorAt(1, field.to);
        p.fillRect(QRectF(0, 0, w_, h_), background);
        for (const LiquidBlob& blob : field.blobs)
            glowDisc(p, blob.centre, blob.radius,
                {{0, withAlpha(blob.colour, 0.85 * blob.colour.alphaF())}, {1, withAlpha(blob.colour, 0)}});
    }

    void pattern(QPainter& p) const
    {
        const double gap = 64 * s_ / std::clamp(k_, 0.2, 5.0);
        const double phase = modulo(12 * s_ * t_, gap);
        p.setPen(QPen(c1_, std::max(2 * s_, 0.5)));
        p.setBrush(Qt::NoBrush);
        if (e_.effect == u"points") {
            p.setPen(Qt::NoPen);
            p.setBrush(c1_);
            const double radius = std::max(3.5 * s_, 0.8);
            for (double x = phase - gap; x < w_ + gap; x += gap)
                for (double y = phase - gap; y < h_ + gap; y += gap)
                    p.drawEllipse(QPointF(x, y), radius, radius);
        } else if (e_.effect == u"lignes") {
            for (double e = phase - h_; e < w_ + h_; e += gap)
                p.drawLine(QPointF(e, h_), QPointF(e + h_, 0));
        } else if (e_.effect == u"grille") {
            for (double x = phase; x < w_; x += gap)
                p.drawLine(QPointF(x, 0), QPointF(x, h_));
            for (double y = phase; y < h_; y += gap)
                p.drawLine(QPointF(0, y), QPointF(w_, y));
        } else {
            const double outer = std::hypot(w_, h_) / 2;
            for (double r = phase; r < outer; r += gap)
                p.drawEllipse(QPointF(w_ / 2, h_ / 2), r, r);
        }
    }

    void confetti(QPainter& p) const
    {
        const std::vector<QColor> palette{c1_, c2_, c3_, Qt::white};
        p.setPen(Qt::NoPen);
        for (int i = 0, n = count(EffectKind::confetti); i < n; ++i) {
            auto r = [i](int k) { return unitHash(i, k); };
            const double fall = modulo(r(2) + (0.08 * r(1) + 0.06) * t_, 1.15);
            const double sway = std::sin((r(4) + 0.8) * t_ + i);
            p.save();
            p.translate(r(3) * w_ + 40 * s_ * sway, (fall - 0.08) * h_);
            p.rotate(((3 * r(6) + 1) * t_ + i) * 180 / pi);
            p.scale(1, 0.1 + 0.9 * std::abs(std::cos((2 * r(7) + 2) * t_ + i)));
            const double width = (14 * r(5) + 10) * 1.6 * s_;
            p.fillRect(QRectF(-width / 2, -width / 4, width, width / 2), of(palette, i));
            p.restore();
        }
    }

    void stars(QPainter& p) const
    {
        const StarField field = starFieldAt(e_, ms_, s_, QSizeF(w_, h_));
        for (const StarDisc& star : field.stars)
            disc(p, star.centre, star.radius, star.colour);
        if (!field.shootingStar)
            return;
        const ShootingStar& streak = *field.shootingStar;
        QLinearGradient shade(streak.tail.x(), 0, streak.head.x(), 0);
        shade.setColorAt(0, withAlpha(streak.colour, 0));
        shade.setColorAt(1, streak.colour);
        p.setPen(QPen(QBrush(shade), streak.width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(streak.head, streak.tail);
    }

    void rays(QPainter& p) const
    {
        const int n = count(EffectKind::rays);
        const QPointF origin(0.5 * w_, -0.15 * h_);
        const double length = 1.2 * std::hypot(w_, h_);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const double theta = (double(i) / n - 0.5) * 1.9 + pi / 2 + 0.12 * std::sin(1.7 * i + 0.3 * t_);
            const double spread = 0.05 * unitHash(i, 1) + 0.03;
            const QPolygonF ray{origin,
                origin + length * QPointF(std::cos(theta - spread), std::sin(theta - spread)),
                origin + length * QPointF(std::cos(theta + spread), std::sin(theta + spread))};
            const QColor& c = i % 2 ? c2_ : c1_;
            QRadialGradient g(origin, 1.4 * std::min(w_, h_));
            g.setColorAt(0, withAlpha(c, c.alphaF() * (0.2 + 0.25 * (0.5 + 0.5 * std::sin(2.3 * i + 0.9 * t_)))));
            g.setColorAt(1, withAlpha(c, 0));
            p.setBrush(g);
            p.drawPolygon(ray);
        }
    }

    void bokeh(QPainter& p) const
    {
        const std::vector<QColor> palette{c1_, c2_, c3_};
        const double m = std::min(w_, h_);
        for (int i = 0, n = count(EffectKind::bokeh); i < n; ++i) {
            const QPointF centre(unitHash(i, 1) * w_ + 0.06 * w_ * std::sin(0.2 * t_ + i),
                unitHash(i, 2) * h_ + 0.06 * h_ * std::cos(1.3 * i + 0.17 * t_));
            const double pulse = 0.25 + 0.35 * (0.5 + 0.5 * std::sin(2.1 * i + 0.8 * t_));
            const QColor& c = of(palette, i);
            glowDisc(p, centre, (0.12 * unitHash(i, 3) + 0.04) * m,
                {{0, withAlpha(c, c.alphaF() * pulse)}, {0.8, withAlpha(c, c.alphaF() * pulse * 0.6)},
                    {1, withAlpha(c, 0)}});
        }
    }

    void particles(QPainter& p) const
    {
        const std::vector<QColor> palette{c1_, c2_, c3_};
        for (int i = 0, n = count(EffectKind::particles); i < n; ++i) {
            const double rise = modulo(unitHash(i, 2) + (0.06 * unitHash(i, 1) + 0.03) * t_, 1.2);
            const QPointF at(unitHash(i, 3) * w_ + 30 * s_ * std::sin(0.7 * t_ + i), (1.1 - rise) * h_);
            const double twinkle = 0.35 + 0.65 * (0.5 + 0.5 * std::sin(1.7 * i + 2.4 * t_));
            const double size = (7 * unitHash(i, 4) + 2) * 2 * s_;
            const QColor& c = of(palette, i);
            disc(p, at, 3 * size, withAlpha(c, c.alphaF() * twinkle * 0.18));
            disc(p, at, size, withAlpha(c, c.alphaF() * twinkle));
        }
    }

    // A filled outline closed along the bottom edge, its top edge sampled `steps` times across the box.
    template <typename Top>
    QPainterPath curtain(int steps, Top top) const
    {
        QPainterPath path(QPointF(0, h_));
        for (int j = 0; j <= steps; ++j) {
            const double x = j * w_ / steps;
            path.lineTo(x, top(x));
        }
        path.lineTo(w_, h_);
        path.closeSubpath();
        return path;
    }

    void aurora(QPainter& p) const
    {
        const std::vector<QColor> palette{c1_, c2_, c3_};
        const double amplitude = 0.12 * h_;
        for (int i = 0, n = count(EffectKind::aurora); i < n; ++i) {
            const double base = (0.15 * i + 0.12) * h_;
            const QPainterPath path = curtain(40, [&](double x) {
                return base + amplitude * std::sin(2.2 * pi * x / w_ + (0.1 * i + 0.25) * t_ + 2 * i);
            });
            const QColor& c = of(palette, i);
            QLinearGradient g(0, base - amplitude, 0, base - amplitude + 0.7 * h_);
            g.setColorAt(0, withAlpha(c, 0.75 * c.alphaF()));
            g.setColorAt(0.55, withAlpha(c, 0));
            paintBlurred(p, path.boundingRect(), 40 * s_ + 2, [&](QPainter& q) { q.fillPath(path, g); });
        }
    }

    void waves(QPainter& p) const
    {
        const std::vector<QColor> palette{c1_, c2_, c3_};
        const int n = count(EffectKind::waves);
        for (int i = 0; i < n; ++i) {
            const double amplitude = 0.06 * h_ * (unitHash(i, 7) + 1);
            const double direction = i % 2 ? -1 : 1;
            const double level = (0.6 * i / n + 0.25) * h_;
            const QPainterPath path = curtain(60, [&](double x) {
                return level + amplitude * std::sin(pi * x / w_ * (0.6 * i + 2) + (0.3 * i + 0.8) * t_ * direction)
                    + 0.4 * amplitude * std::sin(5 * pi * x / w_ + 1.3 * t_ + i);
            });
            const QColor& c = of(palette, i);
            p.fillPath(path, withAlpha(c, c.alphaF() * ((i + 1) * 0.5 / n + 0.35)));
        }
    }

    void ribbons(QPainter& p) const
    {
        p.fillRect(QRectF(0, 0, w_, h_), c1_);
        const std::vector<QColor> palette{c2_, c3_, mixColours(c1_, c2_, 0.5), mixColours(c2_, Qt::white, 0.3)};
        const int n = count(EffectKind::ribbons);
        constexpr int steps = 48;
        for (int d = 0; d < n; ++d) {
            const double centre = (0.8 * d / n + 0.15) * h_;
            const double swing = (0.08 * unitHash(d, 4) + 0.12) * h_;
            const double thickness = (0.1 * unitHash(d, 5) + 0.16) * h_;
            const double frequency = 1.6 * unitHash(d, 6) + 1.2;
            auto y = [&](double x) { return std::sin(pi * frequency * x / w_ + t_ * (0.15 * d + 0.35) + 1.3 * d); };
            QPainterPath path(QPointF(0, centre + swing * y(0)));
            for (int j = 0; j <= steps; ++j) {
                const double x = j * w_ / steps;
                path.lineTo(x, centre + swing * y(x));
            }
            for (int j = steps; j >= 0; --j) {
                const double x = j * w_ / steps;
                path.lineTo(x, centre + thickness + swing * y(x));
            }
            path.closeSubpath();
            const QPainterPath shadow = path.translated(0, 0.12 * thickness);
            paintBlurred(p, shadow.boundingRect(), 24 * s_ + 2,
                [&](QPainter& q) { q.fillPath(shadow, QColor::fromRgba(0x55000000)); });
            const QColor& c = of(palette, d);
            QLinearGradient body(0, centre - swing, 0, centre - swing + thickness + 2 * swing);
            body.setColorAt(0, mixColours(c, Qt::white, 0.18));
            body.setColorAt(0.5, c);
            body.setColorAt(1, mixColours(c, Qt::black, 0.3));
            p.fillPath(path, body);
        }
    }

    const TemplateElement& e_;
    double ms_;
    double w_;
    double h_;
    double t_;
    double k_;
    double s_;
    QColor c1_;
    QColor c2_;
    QColor c3_;
};

} // namespace

EffectKind effectKindOf(const QString& name)
{
    for (const EffectName& n : effectNames)
        if (name == QLatin1String(n.name))
            return n.kind;
    return EffectKind::liquid;
}

int effectItemCount(EffectKind kind, double density)
{
    for (const ItemCount& c : itemCounts)
        if (c.kind == kind)
            return std::clamp(int(std::lround(c.factor * density + c.offset)), c.low, c.high);
    return 0;
}

EffectColours effectColoursOf(const TemplateElement& element)
{
    return {colorOr(element.fill, 0xFF6A3DFF), colorOr(element.fill2, 0xFFFF4F9A), colorOr(element.stroke, 0xFF2EC5FF)};
}

QColor mixColours(const QColor& a, const QColor& b, double f)
{
    auto lerp = [f](float x, float y) { return x + (y - x) * float(f); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
        lerp(a.alphaF(), b.alphaF()));
}

double unitHash(double i, double n)
{
    return fract(std::sin(12.9898 * i + 78.233 * n) * 43758.5453);
}

void EffectPainter::paint(QPainter& painter, QSizeF size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    Frame(*this, size, effectColoursOf(element)).draw(painter, effectKindOf(element.effect));
    painter.restore();
}

} // namespace sorel
