// The choices of projected text that need no fonts: the font size search, the fixed sizes per number of
// languages, the bounded cache of fitted sizes, line-break reflow, and the cutting of a band's text into styled
// and highlighted spans.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projected_content.h"
#include "core/models/markup/markup.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace sorel {

// The largest size in [lo, hi] that fits, to within a quarter pixel: lo at once when even lo does not fit (the
// text then overflows and is cut off), hi itself when it fits, else a bisection of at most 22 rounds.
double searchFittingSize(double lo, double hi, const std::function<bool(double)>& fits);

// The size without automatic sizing: the settings' size, scaled, smaller for two and for three or more bands.
double fixedBandSize(double size, double scale, int bands);

// Fitted sizes by text key, bounded by count and evicting in insertion order. Safe to use from several threads:
// every window paints its text on its own render thread.
class FittedSizes {
public:
    static constexpr std::size_t limit = 64;

    std::optional<double> find(const QString& key) const;
    void store(const QString& key, double size);
    std::size_t size() const;
    void clear();
    // Changes with every store and clear: a size chosen against one generation is chosen again as long as it holds.
    std::uint64_t generation() const;

    // The sizes of the process's output engine.
    static FittedSizes& shared();

private:
    mutable std::mutex m_mutex;
    std::unordered_map<QString, double> m_sizes;
    std::deque<QString> m_order;
    std::uint64_t m_generation = 0;
};

// A Bible passage flows as one paragraph: each carriage return and line feed becomes one space.
QString reflowedText(const QString& text, bool reflows);

// A span of a band's shown text with its style; `background` is the ARGB highlight behind it.
struct TextSpan {
    QString text;
    MarkupTextStyle style;
    std::optional<json::Argb> background;
    bool operator==(const TextSpan&) const = default;
};

// A highlight colour 0xRRGGBB as it is drawn behind text.
json::Argb highlightColor(std::int64_t rgb);

// Plain text with highlights: `shown` is the text after reflow and case transform. The marks are dropped when
// the shown text no longer has the raw text's length (their offsets would point elsewhere).
QList<TextSpan> highlightedSpans(const QString& raw, const QString& shown, QVector<ProjectedMark> marks);

// Markup runs with highlights; `transform` is the element's case transform. `runColor` asks for the runs' own
// colours (off when the element paints the text itself).
QList<TextSpan> styledSpans(const QString& markup, QVector<ProjectedMark> marks, bool reflows,
    const std::function<QString(const QString&)>& transform, double size, bool runColor);

} // namespace sorel
