/*
 * Paints spectrum levels into a box in the requested style. paintSpectrum makes a SpectrumPass for
 * a single call; its constructor settles the drawing area, scale and colours, and draw picks the
 * style method. A style resamples the levels with spectrumValues, builds a path in box coordinates
 * and hands it to drawPath, which paints it directly or, for a blurred paint, through drawBlurred.
 * The levels are only read, and moving styles take their phase from the time stored with them, so
 * the same levels and time give the same picture.
 */
#include "core/models/spectrum/spectrum_painter.h"

#include "core/models/spectrum/spectrum_styles.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace sorel {

namespace {

using std::numbers::pi;
// Only the lowest bands reach the styles; the highest ones hold little in music.
constexpr int drawnBands = 54;

// Three passes of a box blur over a premultiplied picture, close to a Gaussian of `sigma` pixels.
void boxBlur(QImage& image, double sigma)
{
    // Three boxes of width 2r + 1 have a combined variance of ((2r + 1)² - 1) / 4. Setting that
    // equal to sigma² and solving for r gives this formula: a sigma of 2 gives 1.56, rounded to 2.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width();
    const int h = image.height();
    // A pass overwrites the pixels it reads, so each row or column is first copied here; the
    // longer side fits both.
    std::vector<quint32> line(std::size_t(std::max(w, h)));
    auto pass = [&](quint32* start, int count, int stride) {
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = start[i * stride];
        // One running sum per byte of a pixel. The four are treated alike, so channel order does
        // not matter, and with premultiplied input a colour byte cannot end up above its alpha.
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](int index, int sign) {
            if (index < 0 || index >= count)
                return;
            const quint32 p = line[std::size_t(index)];
            for (int c = 0; c < 4; ++c)
                sums[c] += sign * int((p >> (8 * c)) & 0xff);
        };
        // Loads the window for pixel 0 except its right-most entry, which the main loop adds. Each
        // step then adds one pixel and drops one, so the cost per pixel does not grow with the
        // radius.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        // The divisor stays the full width at the borders too, where missing pixels count as
        // transparent, so the picture fades out there.
        const int width = 2 * radius + 1;
        for (int i = 0; i < count; ++i) {
            add(i + radius, 1);
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32(sums[c] / width) << (8 * c);
            start[i * stride] = out;
            add(i - radius, -1);
        }
    };
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    // Distance between rows in pixels rather than bytes, because the pointer steps over 32-bit
    // pixels.
    const int stride = int(image.bytesPerLine() / 4);
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(bits + y * stride, w, 1);
        for (int x = 0; x < w; ++x)
            pass(bits + x, h, stride);
    }
}

// How one shape is painted: a brush as fill or as a stroke of some width, with an opacity and an optional blur.
struct ShapePaint {
    QBrush brush;
    bool stroke = false;
    // Affects strokes only; a fill ignores it.
    double width = 1;
    Qt::PenCapStyle cap = Qt::RoundCap;
    double alpha = 1;
    // Above 0, drawPath sends the shape through drawBlurred.
    double blurSigma = 0;
};

// One paint pass over one box.
class SpectrumPass {
public:
    SpectrumPass(QPainter& painter, QSizeF box, const SpectrumPaint& paint, const SpectrumLevels& levels)
        : p_(painter)
        , r_(spectrumDrawingArea(box, paint.sizePercent, paint.placement))
        , scale_(box.width() / 1920)
        , levels_(levels)
    {
        // The list is never left empty, which first(), last() and the gradients rely on.
        colors_ = paint.colors.isEmpty() ? QList<QColor>{Qt::white} : paint.colors;
    }

    void draw(const QString& style);

private:
    // Shared routines of the styles.
    QList<double> values(int n, bool mirror = false, bool peaks = false) const
    {
        return spectrumValues(levels_, n, mirror, peaks);
    }
    // Spreads the values from the left edge to the right one, with y0 as the line of value 0 and h
    // as the rise of value 1. It needs at least two values, because the spacing divides by n - 1.
    std::vector<QPointF> curve(const QList<double>& v, double y0, double h) const
    {
        std::vector<QPointF> points;
        const qsizetype n = v.size();
        for (qsizetype i = 0; i < n; ++i)
            points.emplace_back(r_.left() + double(i) * r_.width() / double(n - 1), y0 - v[i] * h);
        return points;
    }
    static QPainterPath smooth(const std::vector<QPointF>& points)
    {
        QPainterPath path;
        if (points.empty())
            return path;
        path.moveTo(points.front());
        appendSmooth(path, points);
        return path;
    }
    // Continues `path` through `points`: quadratic segments through the midpoints, a line to the last point.
    static void appendSmooth(QPainterPath& path, const std::vector<QPointF>& points)
    {
        const std::size_t n = points.size();
        // Starts at 1 because the path already stands at the first point. Inner points serve as
        // control points: the curve bends toward them and runs through the midpoints, so narrow
        // peaks come out lower than their values.
        for (std::size_t i = 1; i + 1 < n; ++i)
            path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
        if (n > 1)
            path.lineTo(points.back());
    }
    static std::vector<QPointF> reflected(std::vector<QPointF> points, double c)
    {
        // A point 30 above the line y = c lands 30 below it. The points were taken by value, so
        // the caller's curve stays intact.
        for (QPointF& point : points)
            point.setY(2 * c - point.y());
        return points;
    }
    double level() const
    {
        double sum = 0;
        for (double v : levels_.current)
            sum += v;
        return sum / SpectrumLevels::bands;
    }
    // Mean of the five lowest bands, before the resampling and the power curve of spectrumValues.
    double bass() const
    {
        double sum = 0;
        for (int b = 0; b < 5; ++b)
            sum += levels_.current[std::size_t(b)];
        return sum / 5;
    }
    QColor first() const { return colors_.front(); }
    QColor last() const { return colors_.back(); }
    QColor faded(QColor color, double alpha) const
    {
        // Multiplies the colour's own alpha instead of replacing it: 0.5 faded by 0.7 gives 0.35.
        color.setAlphaF(float(color.alphaF() * alpha));
        return color;
    }
    const QBrush& gradient()
    {
        // Built on first use and kept for the pass. It spans the whole drawing area, so separate
        // shapes take the colour of their place from left to right.
        if (!gradient_) {
            QLinearGradient g(r_.left(), 0, r_.right(), 0);
            const qsizetype n = colors_.size();
            for (qsizetype i = 0; i < n; ++i)
                g.setColorAt(n == 1 ? 0 : double(i) / double(n - 1), colors_[i]);
            // With a single colour the loop sets just the stop at 0; this one makes both ends
            // explicit.
            if (n == 1)
                g.setColorAt(1, colors_.front());
            g.setSpread(QGradient::PadSpread);
            gradient_ = QBrush(g);
        }
        return *gradient_;
    }
    const QBrush& rising()
    {
        if (!rising_) {
            QLinearGradient g(0, r_.bottom(), 0, r_.top());
            g.setColorAt(0, first());
            g.setColorAt(1, faded(last(), 0));
            rising_ = QBrush(g);
        }
        return *rising_;
    }
    QBrush vertical(std::initializer_list<QColor> bottomToTop) const
    {
        // Stops are evenly spaced from bottom to top, so three colours sit at 0, 0.5 and 1. At
        // least two are needed, because the spacing divides by n - 1.
        QLinearGradient g(0, r_.bottom(), 0, r_.top());
        const double n = double(bottomToTop.size());
        int i = 0;
        for (const QColor& c : bottomToTop)
            g.setColorAt(double(i++) / (n - 1), c);
        return QBrush(g);
    }
    ShapePaint fill(double alpha = 1) { return {gradient(), false, 1, Qt::RoundCap, alpha, 0}; }
    ShapePaint stroke(double width, double alpha = 1) { return {gradient(), true, width, Qt::RoundCap, alpha, 0}; }
    ShapePaint glow(const ShapePaint& paint, double radius, double alpha = 0.55) const
    {
        // The copy keeps brush and cap but takes its own alpha, whatever the paint had. The added
        // 0.5 keeps sigma above 0 in tiny boxes, so the shape still goes through the blur; a
        // radius of 12 in a box 1920 wide gives 12.5.
        ShapePaint g = paint;
        g.width = paint.width * 2.2;
        g.alpha = alpha;
        g.blurSigma = radius * scale_ + 0.5;
        return g;
    }
    void glowThenStroke(const QPainterPath& path, const ShapePaint& paint, double radius, double alpha = 0.55)
    {
        // The glow goes first so that the sharp stroke lies on top of it.
        drawPath(path, glow(paint, radius, alpha));
        drawPath(path, paint);
    }

    void drawPath(const QPainterPath& path, const ShapePaint& paint);
    void drawBlurred(const QPainterPath& path, const ShapePaint& paint);
    void setUp(QPainter& painter, const ShapePaint& paint) const;

    // The styles.
    void bars(int count, bool mirror, double gap, bool caps);
    void dots();
    void line();
    void wave();
    void areaFill();
    void circleBars();
    void ring();
    void beam();
    void hairlines();
    void mountains();
    void spikes();
    void ribbon();
    void veil();
    void pearls();
    void ripples();
    void sine();
    void equalizer();
    void aurora();

    // A closed shape: `upper` smoothed, then `lower` smoothed in reverse order.
    static QPainterPath lens(const std::vector<QPointF>& upper, const std::vector<QPointF>& lower)
    {
        QPainterPath shape = smooth(upper);
        // Running the lower edge backwards makes the outline go round once: along the top to the
        // right, then back along the bottom. In the given order the closing lines would cross the
        // shape.
        std::vector<QPointF> back(lower.rbegin(), lower.rend());
        shape.lineTo(back.front());
        appendSmooth(shape, back);
        shape.closeSubpath();
        return shape;
    }

    QPainter& p_;
    QRectF r_;
    // 1 for a box 1920 wide. Stroke widths add a constant to the scaled part so that lines stay
    // visible when small: 4 * scale_ + 1 is 5 at 1920 and 2 at 480.
    double scale_;
    // A reference, so the levels must outlive the pass; paintSpectrum creates and uses the pass
    // within one call.
    const SpectrumLevels& levels_;
    QList<QColor> colors_;
    std::optional<QBrush> gradient_;
    std::optional<QBrush> rising_;
};

void SpectrumPass::setUp(QPainter& painter, const ShapePaint& paint) const
{
    painter.setOpacity(std::clamp(paint.alpha, 0.0, 1.0));
    if (paint.stroke) {
        painter.setPen(QPen(paint.brush, paint.width, Qt::SolidLine, paint.cap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paint.brush);
    }
}

void SpectrumPass::drawPath(const QPainterPath& path, const ShapePaint& paint)
{
    if (paint.alpha <= 0 || path.isEmpty())
        return;
    if (paint.blurSigma > 0) {
        drawBlurred(path, paint);
        return;
    }
    // Saving around each shape keeps its opacity, pen and brush from carrying over to the next
    // one.
    p_.save();
    setUp(p_, paint);
    p_.drawPath(path);
    p_.restore();
}

// Blurs are drawn at a reduced size (a sigma of about two pixels there) and scaled up, which keeps a glow over a
// full-screen box cheap; the blur hides the coarser pixels.
void SpectrumPass::drawBlurred(const QPainterPath& path, const ShapePaint& paint)
{
    // A Gaussian has almost faded out at three sigma; the stroke width is added because a line
    // extends beyond its path.
    const double reach = 3 * paint.blurSigma + (paint.stroke ? paint.width : 0);
    // controlPointRect encloses the curve and is cheaper than the exact bounds. The clip rectangle
    // is grown by the same margin, so a shape just outside it can still cast its glow inside.
    const QRectF area = path.controlPointRect().adjusted(-reach, -reach, reach, reach)
                            .intersected(QRectF(QPointF(0, 0), QSizeF(p_.device()->width(), p_.device()->height()))
                                             .adjusted(-reach, -reach, reach, reach));
    if (area.isEmpty())
        return;
    // A sigma of 12.5 gives 0.16, so the layer has about a fortieth of the pixels. Below a sigma
    // of 2 the layer keeps full size, and above 32 the factor stops at 1/16.
    const double factor = std::clamp(2.0 / paint.blurSigma, 1.0 / 16, 1.0);
    const QSize size(std::max(1, int(std::ceil(area.width() * factor))), std::max(1, int(std::ceil(area.height() * factor))));
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before boxBlur writes to the pixels of the same image.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(factor, factor);
        lp.translate(-area.topLeft());
        ShapePaint opaque = paint;
        // Opacity is applied once, when the layer is drawn; applying it here as well would square
        // it.
        opaque.alpha = 1;
        setUp(lp, opaque);
        lp.drawPath(path);
    }
    boxBlur(layer, paint.blurSigma * factor);
    p_.save();
    p_.setOpacity(std::clamp(paint.alpha, 0.0, 1.0));
    p_.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target uses the rounded-up layer size divided by the factor, not the area itself, so the
    // picture is not squeezed: a width of 101 at 0.16 gives 17 pixels, drawn 106.25 wide.
    p_.drawImage(QRectF(area.topLeft(), QSizeF(size.width() / factor, size.height() / factor)), layer);
    p_.restore();
}

void SpectrumPass::draw(const QString& style)
{
    if (r_.width() <= 0 || r_.height() <= 0)
        return;
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    // A key that matches none of the branches ends in the last one, 48 plain bars.
    const QString key = spectrumStyleOrDefault(style);
    if (key == u"miroir")
        bars(56, true, 0.4, false);
    else if (key == u"cretes")
        bars(40, false, 0.3, true);
    else if (key == u"points")
        dots();
    else if (key == u"ligne")
        line();
    else if (key == u"onde")
        wave();
    else if (key == u"aire")
        areaFill();
    else if (key == u"cercle")
        circleBars();
    else if (key == u"anneau")
        ring();
    else if (key == u"faisceau")
        beam();
    else if (key == u"traits")
        hairlines();
    else if (key == u"montagnes")
        mountains();
    else if (key == u"pics")
        spikes();
    else if (key == u"ruban")
        ribbon();
    else if (key == u"voile")
        veil();
    else if (key == u"perles")
        pearls();
    else if (key == u"ondes")
        ripples();
    else if (key == u"sinus")
        sine();
    else if (key == u"egaliseur")
        equalizer();
    else if (key == u"aurore")
        aurora();
    else
        bars(48, false, 0.35, false);
    p_.restore();
}

void SpectrumPass::bars(int count, bool mirror, double gap, bool caps)
{
    const QList<double> v = values(count);
    const double s = r_.width() / count;
    // With a slot of 40 and a gap of 0.35, the bar is 26 wide, inset by 7 and at least 15.6 high,
    // so a silent band still shows as a small pill.
    const double w = (1 - gap) * s;
    const double inset = (s - w) / 2;
    const double minimum = 0.6 * w;
    const double c = r_.center().y();
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        const double x = r_.left() + i * s + inset;
        // In the mirrored form h is the reach on either side of the centre line, hence half the
        // height here and 2 * h in the rectangle.
        const double h = std::max(minimum, v[i] * r_.height() * (mirror ? 0.5 : 1));
        const QRectF bar = mirror ? QRectF(x, c - h, w, 2 * h) : QRectF(x, r_.bottom() - h, w, h);
        path.addRoundedRect(bar, w / 2, w / 2);
    }
    drawPath(path, glow(fill(), 10, 0.35));
    drawPath(path, fill());
    if (!caps)
        return;
    // Caps sit on the peak levels, not the drawn ones, so they hang above a falling bar.
    const QList<double> top = values(count, false, true);
    QPainterPath capPath;
    for (int i = 0; i < count; ++i) {
        const double x = r_.left() + i * s + inset;
        // Uses the same minimum as the bars. The cap is 0.45 w thick and starts 0.9 w above the
        // peak, which leaves a gap of 0.45 w.
        const double y = r_.bottom() - std::max(minimum, top[i] * r_.height()) - 0.9 * w;
        capPath.addRoundedRect(QRectF(x, y, w, 0.45 * w), w / 4, w / 4);
    }
    drawPath(capPath, fill(0.95));
}

void SpectrumPass::dots()
{
    const QList<double> v = values(40);
    const double s = r_.width() / 40;
    const double d = 0.55 * s;
    // Dots repeat every 1.5 diameters: a height of 400 with dots of 20 gives 13 rows, and a value
    // of 0.5 lights 7 of them. Low areas still get 4 rows.
    const int rows = std::max(4, int(std::floor(r_.height() / (1.5 * d))));
    QPainterPath path;
    for (int i = 0; i < 40; ++i) {
        const long lit = std::lround(v[i] * rows);
        const double x = r_.left() + i * s + s / 2;
        for (long j = 0; j < lit; ++j)
            path.addEllipse(QPointF(x, r_.bottom() - d / 2 - double(j) * 1.5 * d), d / 2, d / 2);
    }
    drawPath(path, fill());
}

void SpectrumPass::line()
{
    // The base line lies 5 % above the bottom and value 1 ends 5 % below the top, leaving room for
    // the stroke.
    const QPainterPath path = smooth(curve(values(64), r_.bottom() - 0.05 * r_.height(), 0.9 * r_.height()));
    glowThenStroke(path, stroke(4 * scale_ + 1), 12);
}

void SpectrumPass::wave()
{
    const double c = r_.center().y();
    const std::vector<QPointF> upper = curve(values(64, true), c, 0.48 * r_.height());
    const std::vector<QPointF> lower = reflected(upper, c);
    drawPath(lens(upper, lower), fill(0.35));
    const ShapePaint edge = stroke(3 * scale_ + 1);
    glowThenStroke(smooth(upper), edge, 10);
    drawPath(smooth(lower), edge);
}

void SpectrumPass::areaFill()
{
    const QPainterPath line = smooth(curve(values(64), r_.bottom(), 0.95 * r_.height()));
    // The area is a copy, so the stroke below follows the top curve only and not the sides and
    // bottom.
    QPainterPath area = line;
    area.lineTo(r_.right(), r_.bottom());
    area.lineTo(r_.left(), r_.bottom());
    area.closeSubpath();
    drawPath(area, {vertical({faded(last(), 0), faded(first(), 0.85)}), false, 1, Qt::RoundCap, 1, 0});
    drawPath(line, stroke(3 * scale_ + 1));
}

void SpectrumPass::circleBars()
{
    const QList<double> v = values(96, true);
    const double r0 = 0.26 * std::min(r_.width(), r_.height());
    const QPointF centre = r_.center();
    QPainterPath spokes;
    for (int i = 0; i < 96; ++i) {
        // Starts at the top and runs clockwise, as y grows downward. Mirrored values have their
        // lowest bands in the middle, which puts the bass at the bottom of the circle.
        const double theta = 2 * pi * i / 96 - pi / 2;
        const QPointF direction(std::cos(theta), std::sin(theta));
        spokes.moveTo(centre + r0 * direction);
        // A silent spoke is 0.06 r0 long. A full one ends at 1.91 r0, about 0.497 of the smaller
        // side, and so stays within the area.
        spokes.lineTo(centre + r0 * (1 + 0.85 * v[i] + 0.06) * direction);
    }
    // Spokes take 55 % of the arc available to each at the base circle, but no less than 1.5.
    drawPath(spokes, stroke(std::max(1.5, 2 * pi * r0 / 96 * 0.55)));
    QPainterPath circle;
    circle.addEllipse(centre, 0.94 * r0, 0.94 * r0);
    drawPath(circle, stroke(1.5 * scale_ + 0.5, 0.5));
}

void SpectrumPass::ring()
{
    const QList<double> v = values(96, true);
    const double radius = 0.3 * std::min(r_.width(), r_.height());
    const QPointF centre = r_.center();
    std::vector<QPointF> points;
    // One step more than there are values: point 96 repeats point 0, so the curve ends where it
    // began.
    for (int k = 0; k <= 96; ++k) {
        const double theta = 2 * pi * k / 96 - pi / 2;
        points.push_back(centre + radius * (1 + 0.35 * v[k % 96]) * QPointF(std::cos(theta), std::sin(theta)));
    }
    QPainterPath path = smooth(points);
    path.closeSubpath();
    glowThenStroke(path, stroke(3 * scale_ + 1), 14);
    QPainterPath inner;
    // The inner ring swells with the bass, from 0.82 to 0.92 of the radius.
    const double innerRadius = radius * (0.82 + 0.1 * bass());
    inner.addEllipse(centre, innerRadius, innerRadius);
    drawPath(inner, stroke(1.5 * scale_ + 0.5, 0.45));
}

void SpectrumPass::beam()
{
    QList<double> u = values(64, true);
    // Maps 0..1 to 0.04..0.64, so silence leaves a thin beam and full levels stay well inside the
    // area.
    for (double& x : u)
        x = 0.6 * x + 0.04;
    const double c = r_.center().y();
    const std::vector<QPointF> upper = curve(u, c, 0.5 * r_.height());
    const QPainterPath shape = lens(upper, reflected(upper, c));
    ShapePaint haze = fill();
    haze.blurSigma = 18 * scale_ + 1;
    drawPath(shape, haze);
    drawPath(shape, fill(0.6));
    // A white line, opaque in the middle and transparent at both ends, drawn last as the bright
    // core of the beam.
    QLinearGradient white(r_.left(), 0, r_.right(), 0);
    white.setColorAt(0, QColor(255, 255, 255, 0));
    white.setColorAt(0.5, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath middle;
    middle.moveTo(r_.left(), c);
    middle.lineTo(r_.right(), c);
    drawPath(middle, {QBrush(white), true, 2 * scale_ + 1, Qt::FlatCap, 1, 0});
}

void SpectrumPass::hairlines()
{
    const QList<double> v = values(110, true);
    const double c = r_.center().y();
    QPainterPath path;
    for (int i = 0; i < 110; ++i) {
        const double x = r_.left() + (i + 0.5) * r_.width() / 110;
        // The added 0.02 leaves short lines in silence.
        const double h = (v[i] + 0.02) * r_.height() * 0.5;
        path.moveTo(x, c - h);
        path.lineTo(x, c + h);
    }
    glowThenStroke(path, stroke(1.4 * scale_ + 0.6), 6, 0.4);
}

void SpectrumPass::mountains()
{
    // Painted from back to front: 16 broad, tall and faint peaks first, 48 finer, lower and denser
    // ones last, so the earlier layers stay visible above.
    const struct {
        int count;
        double alpha, height;
    } layers[] = {{16, 0.35, 1.0}, {32, 0.5, 0.8}, {48, 0.85, 0.6}};
    for (const auto& layer : layers) {
        QPainterPath outline = smooth(curve(values(layer.count), r_.bottom(), layer.height * r_.height()));
        outline.lineTo(r_.right(), r_.bottom());
        outline.lineTo(r_.left(), r_.bottom());
        outline.closeSubpath();
        drawPath(outline, fill(layer.alpha));
    }
}

void SpectrumPass::spikes()
{
    const QList<double> v = values(44, true);
    const double s = r_.width() / 44;
    const double bottom = r_.bottom();
    QPainterPath path;
    for (int i = 0; i < 44; ++i) {
        const double x0 = r_.left() + i * s;
        const double h = (v[i] + 0.03) * r_.height();
        path.moveTo(x0, bottom);
        // Control points at 42 % and 58 % of the slot, low down, pull both sides inward and leave
        // a sharp tip.
        path.quadTo(x0 + 0.42 * s, bottom - 0.35 * h, x0 + s / 2, bottom - h);
        path.quadTo(x0 + 0.58 * s, bottom - 0.35 * h, x0 + s, bottom);
        path.closeSubpath();
    }
    drawPath(path, {vertical({faded(first(), 0.25), last()}), false, 1, Qt::RoundCap, 1, 0});
}

void SpectrumPass::ribbon()
{
    const QList<double> v = values(32);
    const double c = r_.center().y();
    const double t = levels_.time;
    // Strands share the levels but differ in phase and speed, and grow thinner and fainter: the
    // last has an alpha of 0.36. Only the first gets a glow.
    for (int k = 0; k < 5; ++k) {
        std::vector<QPointF> points;
        for (int j = 0; j <= 80; ++j) {
            const double u = j / 80.0;
            // Takes the nearest of the 32 values, plus a small constant that keeps the ribbon
            // waving in silence. The last sine factor below is 0 at both ends, which ties the
            // strands together there.
            const double amplitude = v[int(std::lround(31 * u))] * 0.45 * r_.height() + 0.03 * r_.height();
            points.emplace_back(r_.left() + r_.width() * u,
                c + std::sin(9 * u + t * (0.25 * k + 1.2) + 0.9 * k) * amplitude * std::sin(pi * u));
        }
        const ShapePaint strand = stroke((2.4 - 0.3 * k) * scale_ + 0.6, 1 - 0.16 * k);
        if (k == 0)
            glowThenStroke(smooth(points), strand, 10);
        else
            drawPath(smooth(points), strand);
    }
}

void SpectrumPass::veil()
{
    const QList<double> v = values(36);
    const double s = r_.width() / 36;
    const double radius = 0.3 * s;
    QPainterPath path;
    for (int i = 0; i < 36; ++i) {
        const double x = r_.left() + i * s + 0.08 * s;
        const double w = 0.84 * s;
        const double h = (v[i] + 0.04) * r_.height();
        const double top = r_.bottom() - h;
        // The wanted radius of 0.3 s is already under half the width, 0.42 s, so it is h that
        // limits the corners of very low bars.
        const double rr = std::min({radius, w / 2, h});
        // Rounded top corners, square bottom corners.
        path.moveTo(x, r_.bottom());
        path.lineTo(x, top + rr);
        path.quadTo(x, top, x + rr, top);
        path.lineTo(x + w - rr, top);
        path.quadTo(x + w, top, x + w, top + rr);
        path.lineTo(x + w, r_.bottom());
        path.closeSubpath();
    }
    drawPath(path, {rising(), false, 1, Qt::RoundCap, 1, 0});
}

void SpectrumPass::pearls()
{
    const QList<double> v = values(18, true);
    const double s = r_.width() / 18;
    const double r = std::min(0.46 * s, 0.46 * r_.height());
    const double c = r_.center().y();
    QPainterPath path;
    for (int i = 0; i < 18; ++i) {
        // The radius runs from 0.22 r in silence to r. As r is at most 0.46 s, two full neighbours
        // keep a gap of at least 0.08 s.
        const double radius = (0.78 * v[i] + 0.22) * r;
        path.addEllipse(QPointF(r_.left() + (i + 0.5) * s, c), radius, radius);
    }
    drawPath(path, glow(fill(), 8, 0.4));
    drawPath(path, fill(0.9));
}

void SpectrumPass::ripples()
{
    const double size = std::min(r_.width(), r_.height());
    const QPointF centre = r_.center();
    const double b = bass();
    const double loudness = level();
    for (int i = 0; i < 6; ++i) {
        // Six rings a sixth of a cycle apart; each takes 1 / 0.35, about 2.9 s, to grow from the
        // centre to full size.
        const double phase = std::fmod(0.35 * levels_.time + i / 6.0, 1.0);
        // fmod keeps the sign of its input, so a negative time is moved back into 0..1.
        const double phi = phase < 0 ? phase + 1 : phase;
        QPainterPath ring;
        ring.addEllipse(centre, 0.5 * size * phi, 0.5 * size * phi);
        // Rings fade to nothing as they reach full size, which hides their jump back to the
        // centre.
        drawPath(ring, stroke((3 * b + 2) * scale_ + 0.6, (1 - phi) * (0.7 * loudness + 0.3)));
    }
    QPainterPath halo;
    // Slightly larger than the core drawn below, so the blurred disc shows around it as a halo.
    const double haloRadius = (0.12 + 0.18 * b) * 0.5 * size;
    halo.addEllipse(centre, haloRadius, haloRadius);
    drawPath(halo, glow(fill(), 16, 0.7));
    QPainterPath core;
    const double coreRadius = 0.5 * size * (0.1 + 0.15 * b);
    core.addEllipse(centre, coreRadius, coreRadius);
    drawPath(core, fill(0.9));
}

void SpectrumPass::sine()
{
    // Silence leaves 0.08, a gentle ripple; the amplitude reaches 1 at a mean level of about 0.66.
    const double a = std::clamp(1.4 * level() + 0.08, 0.0, 1.0);
    const double c = r_.center().y();
    const double t = levels_.time;
    for (int k = 0; k < 3; ++k) {
        std::vector<QPointF> points;
        for (int j = 0; j <= 120; ++j) {
            const double u = j / 120.0;
            // The strands hold 5, 7 and 9 half waves and travel to the right as time grows. Later
            // ones are lower, and the power of a sine tapers the ends to the centre line.
            points.emplace_back(r_.left() + r_.width() * u,
                c + std::sin(pi * u * (2 * k + 5) - t * (2.4 - 0.5 * k)) * (0.45 * r_.height() * a / (1 + 0.8 * k))
                        * std::pow(std::sin(pi * u), 1.5));
        }
        const ShapePaint wave = stroke((3.2 - k) * scale_ + 0.6, 1 - 0.3 * k);
        if (k == 0)
            glowThenStroke(smooth(points), wave, 12);
        else
            drawPath(smooth(points), wave);
    }
}

void SpectrumPass::equalizer()
{
    const QList<double> v = values(30);
    const double s = r_.width() / 30;
    const double e = r_.height() / 14;
    QPainterPath path;
    for (int i = 0; i < 30; ++i) {
        // The area has 14 rows, so a value of 0.5 lights 7. Counting from 1 makes j * e the
        // distance from the bottom to the top of row j.
        const long lit = std::lround(14 * v[i]);
        for (long j = 1; j <= lit; ++j)
            path.addRoundedRect(
                QRectF(r_.left() + i * s + 0.12 * s, r_.bottom() - double(j) * e + 0.18 * e, 0.76 * s, 0.64 * e),
                0.15 * e, 0.15 * e);
    }
    drawPath(path, fill(0.9));
}

void SpectrumPass::aurora()
{
    const QList<double> v = values(22);
    const double s = r_.width() / 22;
    const double t = levels_.time;
    QPainterPath path;
    for (int i = 0; i < 22; ++i) {
        // Each curtain sways by up to a quarter of its slot, out of step with its neighbours. At
        // 1.2 slots wide, curtains overlap when still.
        const double x = r_.left() + i * s + 0.25 * s * std::sin(0.8 * t + 0.6 * i);
        const double h = (0.1 + 0.9 * v[i]) * r_.height();
        path.addRect(QRectF(x, r_.bottom() - h, 1.2 * s, h));
    }
    // Curtains overlap: one path filled once, so overlaps do not add up.
    path.setFillRule(Qt::WindingFill);
    // Fades out at both bottom and top, with the first colour strongest halfway up; the blur
    // softens the curtains' straight sides.
    drawPath(path, {vertical({faded(first(), 0), faded(first(), 0.7), faded(last(), 0)}), false, 1, Qt::RoundCap, 1,
                       10 * scale_ + 1});
}

} // namespace

QRectF spectrumDrawingArea(QSizeF box, double sizePercent, SpectrumPlacement placement)
{
    // In a box 1000 high, 30 % placed at the bottom gives a height of 300 and a top of 660, which
    // leaves a margin of 40 below.
    const double height = box.height() * sizePercent / 100;
    const double top = placement == SpectrumPlacement::top ? 0.04 * box.height()
        : placement == SpectrumPlacement::center          ? (box.height() - height) / 2
                                                          : 0.96 * box.height() - height;
    return {0.04 * box.width(), top, 0.92 * box.width(), height};
}

QList<double> spectrumValues(const SpectrumLevels& levels, int n, bool mirror, bool peaks)
{
    if (n <= 0)
        return {};
    const auto& source = peaks ? levels.peaks : levels.current;
    // Mirroring computes half the values, rounded up, and reflects them below.
    const int m = mirror ? (n + 1) / 2 : n;
    QList<double> resampled;
    resampled.reserve(m);
    for (int k = 0; k < m; ++k) {
        // Each value averages the bands its share touches, with lo rounded down and hi rounded up,
        // so neighbours may share a band. For 40 values, value 0 covers bands 0 and 1, and value 1
        // covers bands 1 and 2.
        const int lo = k * drawnBands / m;
        const int hi = std::max(lo + 1, ((k + 1) * drawnBands + m - 1) / m);
        double sum = 0;
        for (int b = lo; b < hi; ++b)
            sum += source[std::size_t(std::clamp(b, 0, SpectrumLevels::bands - 1))];
        // The power leaves 0 and 1 in place and lowers what lies between: 0.5 becomes about 0.45.
        resampled.append(std::pow(sum / (hi - lo), 1.15));
    }
    if (!mirror)
        return resampled;
    // The lowest bands end up in the middle. An odd count skips the repeated centre: n = 5 gives
    // values 2, 1, 0, 1, 2, while n = 4 gives 1, 0, 0, 1.
    QList<double> out(resampled.rbegin(), resampled.rend());
    out.append(resampled.mid(n % 2 == 1 ? 1 : 0));
    return out;
}

void paintSpectrum(QPainter& painter, QSizeF box, const SpectrumPaint& paint, const SpectrumLevels& levels)
{
    SpectrumPass(painter, box, paint, levels).draw(paint.style);
}

} // namespace sorel
