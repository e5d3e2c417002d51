/*
 * Chooses sizes for projected text and cuts the text into spans without touching a font. The size
 * search knows the layout only through the `fits` callback, and FittedSizes keeps results under
 * keys its callers build, with the mutex held for each access. The span functions rely on offsets
 * into the reflowed text, which is as long as the raw text, and give up highlights where a case
 * transform changes the length.
 */
#include "core/models/rendering/projected_text_fit.h"

#include <algorithm>

namespace sorel {

double searchFittingSize(double lo, double hi, const std::function<bool(double)>& fits)
{
    hi = std::max(lo, hi);
    // Text that overflows even at the minimum (a long psalm in a small zone) costs one layout, not a search.
    if (!fits(lo) || hi == lo)
        return lo;
    if (fits(hi))
        return hi;
    // From here on `lo` is a size that fits and `hi` one that does not, so the result has been
    // tested. From 12 to 100 the gap of 88 falls below a quarter pixel after nine halvings.
    for (int round = 0; round < 22 && hi - lo > 0.25; ++round) {
        const double mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

double fixedBandSize(double size, double scale, int bands)
{
    const double factor = bands <= 1 ? 1.0 : bands == 2 ? 0.85 : 0.7;
    return size * scale * factor;
}

std::optional<double> FittedSizes::find(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    if (auto it = m_sizes.find(key); it != m_sizes.end())
        return it->second;
    return std::nullopt;
}

void FittedSizes::store(const QString& key, double size)
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    // A known key keeps its place in the queue: pushing it again would leave `m_order` with more
    // entries than the map and evict the key early.
    if (auto it = m_sizes.find(key); it != m_sizes.end()) {
        it->second = size;
        return;
    }
    while (m_sizes.size() >= limit && !m_order.empty()) {
        m_sizes.erase(m_order.front());
        m_order.pop_front();
    }
    m_sizes.emplace(key, size);
    m_order.push_back(key);
}

std::size_t FittedSizes::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_sizes.size();
}

void FittedSizes::clear()
{
    const std::lock_guard lock(m_mutex);
    m_sizes.clear();
    m_order.clear();
    ++m_generation;
}

std::uint64_t FittedSizes::generation() const
{
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

FittedSizes& FittedSizes::shared()
{
    static FittedSizes sizes;
    return sizes;
}

QString reflowedText(const QString& text, bool reflows)
{
    if (!reflows)
        return text;
    QString out = text;
    // A CR LF pair becomes two spaces, not one: the length has to stay the same, as highlight
    // offsets count characters.
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

json::Argb highlightColor(std::int64_t rgb)
{
    return (json::Argb(115) << 24) | (json::Argb(rgb) & 0xFFFFFFu);
}

namespace {

void sortByStart(QVector<ProjectedMark>& marks)
{
    std::stable_sort(marks.begin(), marks.end(),
        [](const ProjectedMark& a, const ProjectedMark& b) { return a.start < b.start; });
}

} // namespace

QList<TextSpan> highlightedSpans(const QString& raw, const QString& shown, QVector<ProjectedMark> marks)
{
    if (marks.isEmpty() || shown.size() != raw.size())
        return {TextSpan{shown, {}, std::nullopt}};
    sortByStart(marks);
    QList<TextSpan> spans;
    const std::int64_t length = shown.size();
    std::int64_t c = 0;
    for (const ProjectedMark& mark : marks) {
        // Clamping to `c` lets the mark that starts first keep an overlap. On ten characters,
        // marks 2-6 and 4-9 give plain 0-2, the first mark 2-6, the second 6-9 and plain 9-10.
        const std::int64_t a = std::clamp(mark.start, c, length);
        const std::int64_t b = std::clamp(mark.end, a, length);
        if (a > c)
            spans.append({shown.mid(c, a - c), {}, std::nullopt});
        if (b > a)
            spans.append({shown.mid(a, b - a), {}, highlightColor(mark.color)});
        c = b;
    }
    if (c < length)
        spans.append({shown.mid(c), {}, std::nullopt});
    return spans;
}

QList<TextSpan> styledSpans(const QString& markup, QVector<ProjectedMark> marks, bool reflows,
    const std::function<QString(const QString&)>& transform, double size, bool runColor)
{
    sortByStart(marks);
    QList<TextSpan> spans;
    std::int64_t offset = 0;
    for (const MarkupRun& run : parseMarkup(markup)) {
        const QString r = reflowedText(run.text, reflows);
        const QString shown = transform ? transform(r) : r;
        const MarkupTextStyle style = markupRunStyle(run, size, runColor);
        // Offsets advance by the run's length before the case transform, so a run that changes
        // length loses its own highlights without shifting those of later runs.
        const std::int64_t start = offset, end = offset + r.size();
        offset = end;
        if (marks.isEmpty() || shown.size() != r.size()) {
            spans.append({shown, style, std::nullopt});
            continue;
        }
        // The run 0-10 with marks 2-6 and 4-9 is cut at 0, 2, 4, 6, 9 and 10. No piece straddles a
        // mark's edge, so comparing both ends tells whether it is covered; the first covering mark
        // in start order gives the colour.
        std::vector<std::int64_t> cuts{start, end};
        for (const ProjectedMark& m : marks)
            for (std::int64_t p : {m.start, m.end})
                if (p > start && p < end)
                    cuts.push_back(p);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const std::int64_t a = cuts[i], b = cuts[i + 1];
            TextSpan span{shown.mid(a - start, b - a), style, std::nullopt};
            for (const ProjectedMark& m : marks)
                if (m.start <= a && m.end >= b) {
                    span.background = highlightColor(m.color);
                    break;
                }
            spans.append(std::move(span));
        }
    }
    return spans;
}

} // namespace sorel
