#include "core/models/rendering/element_text.h"

#include "core/json/json.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

void appendSpan(std::vector<TypedSpan>& spans, int from, int length, double shown)
{
    if (length <= 0)
        return;
    if (!spans.empty() && spans.back().shown == shown && spans.back().from + spans.back().length == from)
        spans.back().length += length;
    else
        spans.push_back({from, length, shown});
}

// The units a letters or words reveal steps through, as (from, length).
std::vector<std::pair<int, int>> revealUnits(const QString& text, TypeMode mode)
{
    std::vector<std::pair<int, int>> units;
    if (mode == TypeMode::letters) {
        for (int i = 0; i < text.size(); ++i)
            units.emplace_back(i, 1);
        return units;
    }
    static const QRegularExpression word(QStringLiteral("\\S+\\s*|\\s+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        units.emplace_back(int(m.capturedStart()), int(m.capturedLength()));
    }
    return units;
}

QString number(double value) { return QString::number(value, 'g', 10); }

} // namespace

std::vector<TypedSpan> typedSpans(const QString& text, double typed, TypeMode mode)
{
    const double r = std::clamp(typed, 0.0, 1.0);
    std::vector<TypedSpan> spans;
    if (mode == TypeMode::typewriter) {
        const int shown = int(std::floor(double(text.size()) * r));
        appendSpan(spans, 0, shown, 1);
        appendSpan(spans, shown, int(text.size()) - shown, 0);
        return spans;
    }
    const auto units = revealUnits(text, mode);
    const double window = mode == TypeMode::letters ? 8 : 1;
    const double progress = r * (double(units.size()) + window);
    for (std::size_t i = 0; i < units.size(); ++i)
        appendSpan(spans, units[i].first, units[i].second,
            std::clamp((progress - double(i)) / window, 0.0, 1.0));
    return spans;
}

double fittedTextSize(TextFit fit, const QString& text, double nominal, QSizeF available, double scale,
    const std::function<bool(double)>& fits)
{
    if (fit == TextFit::none || text.isEmpty())
        return nominal;
    if (fit == TextFit::shrink && fits(nominal))
        return nominal;
    double lo = std::max(scale * 8, 4.0);
    double hi = fit == TextFit::both ? available.height() * 2 : nominal;
    for (int round = 0; round < 14; ++round) {
        const double mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

QString fittedSizeKey(const TemplateElement& e, const QString& text, double scale, QSizeF available)
{
    return QStringList{text, e.font, number(e.size), e.bold ? QStringLiteral("1") : QStringLiteral("0"),
        e.italic ? QStringLiteral("1") : QStringLiteral("0"), number(e.lineHeight), number(e.letterSpacing),
        QString::fromLatin1(json::nameOf(e.align).data()), QString::fromLatin1(json::nameOf(e.fit).data()),
        number(scale), number(available.width()), number(available.height())}
        .join(QLatin1Char('|'));
}

std::optional<double> ElementTextFits::find(const QString& key) const
{
    const auto it = sizes_.find(key);
    return it == sizes_.end() ? std::nullopt : std::optional<double>(it->second);
}

void ElementTextFits::store(const QString& key, double size)
{
    sizes_[key] = size;
    if (sizes_.size() > limit)
        sizes_.clear();
}

bool scrollsVertically(const TemplateElement& e)
{
    return e.scrollDir == ScrollDir::up || e.scrollDir == ScrollDir::down;
}

double scrollResting(const TemplateElement& e)
{
    if (scrollsVertically(e))
        return (std::clamp(e.vAlign, -1.0, 1.0) + 1) / 2;
    switch (e.align) {
    case TextAlign::right:
    case TextAlign::end: return 1;
    case TextAlign::center: return 0.5;
    default: return 0;
    }
}

ScrollTrack ScrollTrack::of(const TemplateElement& e, double scale, double extent, double viewport, double resting)
{
    ScrollTrack track;
    track.forward = e.scrollDir == ScrollDir::right || e.scrollDir == ScrollDir::down;
    track.repeat = e.scrollRepeat;
    track.extent = extent;
    track.viewport = viewport;
    track.speed = e.scrollSpeed * scale;
    track.start = e.scrollStart == ScrollStart::visible ? (viewport - extent) * resting
        : track.forward                               ? -extent
                                                      : viewport;
    track.period = std::max(extent + std::max(e.scrollGap, 0.0) * scale, 1.0);
    return track;
}

double ScrollTrack::positionAt(double seconds) const
{
    const double travelled = seconds * speed;
    return forward ? start + travelled : start - travelled;
}

std::vector<double> ScrollTrack::copiesAt(double seconds) const
{
    const double pos = positionAt(seconds);
    const auto inside = [this](double p) { return -extent < p && p < viewport; };
    std::vector<double> copies;
    if (!std::isfinite(pos))
        return copies;
    if (!repeat) {
        if (inside(pos))
            copies.push_back(pos);
        return copies;
    }
    // The copies stand one period apart behind the leading one. Those already past the far edge are skipped by
    // taking the position modulo the period, so that the count of copies drawn never depends on the distance
    // travelled (a huge speed or a long show would otherwise count copies a double cannot step through).
    const double past = forward ? pos - viewport : -extent - pos;
    const double lead = past <= 0 ? pos : forward ? viewport + std::fmod(past, period) : -extent - std::fmod(past, period);
    const double step = forward ? -period : period;
    const double last = forward ? std::ceil((extent + lead) / period) : std::ceil((viewport - lead) / period);
    for (int i = 0; i <= int(last); ++i)
        if (const double p = lead + i * step; inside(p))
            copies.push_back(p);
    return copies;
}

std::optional<ScrollFades> scrollFades(const TemplateElement& e)
{
    const ScrollFades fades{std::clamp(e.scrollFadeA / 100, 0.0, 0.5), std::clamp(e.scrollFadeB / 100, 0.0, 0.5)};
    if (fades.leading <= 0 && fades.trailing <= 0)
        return std::nullopt;
    return fades;
}

QString scrollingText(const TemplateElement& e, const QString& text)
{
    if (scrollsVertically(e))
        return text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("   "));
    line.replace(QLatin1Char('\n'), QStringLiteral("   "));
    line.replace(QLatin1Char('\r'), QStringLiteral("   "));
    return line;
}

std::vector<QRectF> mergedLines(const std::vector<QRectF>& boxes)
{
    std::vector<QRectF> lines;
    for (const QRectF& box : boxes) {
        if (box.width() < 0.5)
            continue;
        const auto same = std::find_if(lines.begin(), lines.end(), [&box](const QRectF& line) {
            return std::abs(line.center().y() - box.center().y()) < std::min(line.height(), box.height()) / 2;
        });
        if (same != lines.end())
            *same = same->united(box);
        else
            lines.push_back(box);
    }
    return lines;
}

std::vector<QRectF> lineBands(const std::vector<std::vector<QRectF>>& groups, const TemplateElement& e,
    double scale, double width)
{
    const double padH = e.lineFillPadH * scale;
    const double padV = e.lineFillPadV * scale;
    const QPointF shift(e.lineFillShiftH * scale, e.lineFillShiftV * scale);
    std::vector<QRectF> bands;
    for (const auto& lines : groups) {
        double blockLeft = 0;
        double blockRight = 0;
        if (!lines.empty()) {
            blockLeft = std::min_element(lines.begin(), lines.end(), [](auto& a, auto& b) {
                return a.left() < b.left();
            })->left();
            blockRight = std::max_element(lines.begin(), lines.end(), [](auto& a, auto& b) {
                return a.right() < b.right();
            })->right();
        }
        for (const QRectF& line : lines) {
            double left = line.left();
            double right = line.right();
            if (e.lineFillWidth == LineFillWidth::block) {
                left = blockLeft;
                right = blockRight;
            } else if (e.lineFillWidth == LineFillWidth::full) {
                left = 0;
                right = width;
            }
            bands.push_back(QRectF(QPointF(left - padH, line.top() - padV), QPointF(right + padH, line.bottom() + padV))
                    .translated(shift));
        }
    }
    return bands;
}

bool drawsLineFill(const TemplateElement& e)
{
    return e.lineFill
        && (isVisible(e.fill) || e.hasGradient() || e.strokeWidth > 0 || e.glass > 0 || e.liquid > 0
            || e.lineShadow);
}

} // namespace sorel
