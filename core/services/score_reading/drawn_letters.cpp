/*
 * Recovers characters that a page draws as filled paths, by comparing them with the rendered look
 * of the characters the page holds as text. glyphShapes() picks the paths of letter size;
 * drawnLetters() drops those lying on a text character and asks for a render only if some are
 * left. A Recogniser then learns templates from the text characters and matches each remaining
 * shape against them. Boxes are in points with y growing downwards from the top of the page, and
 * the raster has six pixels to a point.
 */
#include "core/services/score_reading/drawn_letters.h"

#include "core/models/solfa/solfa_text.h"
#include "core/services/score_reading/solfa_page_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace sorel::detail {

namespace {

// Pixels per point of the render the outlines are compared on.
constexpr double letterScale = 6;
// A shape becomes 12 by 18 = 216 cells of mean darkness. Features holds two such grids, 432 values
// in all.
constexpr int gridColumns = 12;
constexpr int gridRows = 18;
constexpr int gridCells = gridColumns * gridRows;
// The most templates one character gives.
constexpr int maxTemplates = 24;
// A value above this matches no character.
constexpr double worstMatch = 0.6;
// A shape narrower or lower than this (a stroke drawn as a path) gives no grid to compare.
constexpr double thinnest = 0.5;
constexpr double largest = 14;

using Grid = std::array<double, gridCells>;
using Features = std::array<double, 2 * gridCells>;

struct CharBox {
    QString ch;
    GlyphBox box;
};

// The scale of one line of text near a shape: base is the y of its baseline and unit its x-height,
// both in points. Sizes and positions are compared in units, which makes letters of different font
// sizes comparable.
struct RowMetrics {
    double base = 0;
    double unit = 0;
};

// One learned example of a character. rel is its height in units and centre the distance of its
// middle from the baseline, negative above it: with base 100 and unit 5, a box from 95 to 100 has
// rel 1 and centre -0.5.
struct LetterTemplate {
    QString ch;
    Features features;
    double aspect = 0;
    double rel = 0;
    double centre = 0;
};

// Lower scores are better. Without any template the score stays infinite and ch empty, which fails
// every threshold.
struct LetterMatch {
    QString ch;
    double score = std::numeric_limits<double>::infinity();
};

// The one page raster every step reads in place.
class LetterRaster {
public:
    // Keeps a bare pointer into the raster's bytes, so the PdfRaster must outlive this object and
    // stay unchanged. The size of the buffer is checked by drawnLetters() beforehand, not here.
    explicit LetterRaster(const PdfRaster& raster)
        : width(raster.width)
        , height(raster.height)
        , bytes_(reinterpret_cast<const std::uint8_t*>(raster.rgba.constData()))
    {
    }

    // 1 for black, 0 for white and outside the raster.
    double darkness(int c, int r) const
    {
        if (c < 0 || r < 0 || c >= width || r >= height)
            return 0;
        // 765 is 3 × 255, the sum of a white pixel; the fourth byte is ignored.
        return 1 - sum(c, r) / 765.0;
    }

    // 459 is 60 % of 765, so a pixel counts as dark from a darkness of 0.4 up.
    bool dark(int c, int r) const { return c >= 0 && r >= 0 && c < width && r < height && sum(c, r) <= 459; }

    // std::clamp needs an upper bound no lower than 0, so the raster must be at least one pixel
    // wide and high.
    int column(int c) const { return std::clamp(c, 0, width - 1); }
    int row(int r) const { return std::clamp(r, 0, height - 1); }

    const int width;
    const int height;

private:
    int sum(int c, int r) const
    {
        const std::uint8_t* p = bytes_ + (std::size_t(r) * std::size_t(width) + std::size_t(c)) * 4;
        return int(p[0]) + p[1] + p[2];
    }

    const std::uint8_t* bytes_;
};

// Holds references to the raster and the free shapes, so both must outlive it. All learning
// happens in the constructor; recognise() only reads what was gathered there.
class Recogniser {
public:
    Recogniser(const LetterRaster& page, const std::vector<CharBox>& chars, const std::vector<GlyphBox>& free)
        : page_(page)
        , free_(free)
    {
        static const QRegularExpression letterOrDigit = solfaRegex(QStringLiteral("[\\p{L}\\d]"));
        for (const CharBox& c : chars)
            if (letterOrDigit.match(c.ch).hasMatch())
                letters_.push_back(c);
        // letters_ must be complete before this loop, since learn() calls row(), which measures
        // each line from all its letters.
        for (const CharBox& c : chars)
            learn(c);
    }

    // Gives none when the shape has too little ink, no text letters stand in its line, or nothing
    // matches well enough.
    std::optional<PageChar> recognise(const GlyphBox& g) const
    {
        const std::optional<Features> features = shape(g);
        if (!features)
            return std::nullopt;
        const double hg = g.y1 - g.y0;
        const double wg = g.x1 - g.x0;
        const std::optional<RowMetrics> metrics = row((g.x0 + g.x1) / 2, g.y0, g.y1);
        if (!metrics)
            return std::nullopt;
        const double rel = hg / metrics->unit;
        const double centre = ((g.y0 + g.y1) / 2 - metrics->base) / metrics->unit;
        const double aspect = wg / hg;
        QString ch;
        // A small, high and narrow mark is taken as an apostrophe without any template. With base
        // 100 and unit 5, a mark 1.5 wide from 92 to 94.5 has rel 0.5, centre -1.35 and aspect
        // 0.6, and passes all three tests.
        if (rel < 0.8 && centre < -0.9 && aspect < 1.2) {
            ch = QStringLiteral("’");
        } else {
            const LetterMatch found = match(*features, aspect, rel, centre);
            if (found.score <= worstMatch)
                ch = found.ch;
            // A shape taller than 1.15 units may be a vowel with an accent that the page's text
            // lacks. This is tried even when a plain match was found, and replaces it only if
            // withAccent() succeeds.
            if (rel > 1.15 && !hasAccentOrDot(ch))
                if (const std::optional<QString> accented = withAccent(g, *metrics))
                    ch = *accented;
        }
        if (ch.isEmpty())
            return std::nullopt;
        return PageChar{ch, (g.y0 + g.y1) / 2, hg, false, std::nullopt, g.x0, g.x1};
    }

private:
    void learn(const CharBox& c)
    {
        int& count = counts_[c.ch];
        // Only stored templates count towards the limit, so an example that gives no grid or no
        // line does not use up a place.
        if (count >= maxTemplates)
            return;
        const GlyphBox& b = c.box;
        const std::optional<Features> features = shape(b);
        if (!features)
            return;
        const std::optional<RowMetrics> metrics = row((b.x0 + b.x1) / 2, b.y0, b.y1);
        if (!metrics)
            return;
        const double hb = b.y1 - b.y0;
        // These measures must be worked out just as in recognise(), or the scores would compare
        // unlike things.
        templates_.push_back({c.ch, *features, (b.x1 - b.x0) / hb, hb / metrics->unit,
            ((b.y0 + b.y1) / 2 - metrics->base) / metrics->unit});
        ++count;
    }

    static bool hasAccentOrDot(const QString& ch)
    {
        // Besides the accented vowels this lists characters with a detached dot or stroke, whose
        // gap would otherwise be read as the space below an accent. An empty match is not marked,
        // so it still goes on to withAccent().
        static const QString marked = QStringLiteral("àâäéèêëîïôöùûüÀÉÈij!?;:");
        return std::any_of(ch.begin(), ch.end(), [](QChar c) { return marked.contains(c); });
    }

    // The pixel range of a box, clamped to the raster, both ends included.
    struct Range {
        int c0, c1, r0, r1;
    };

    // The range can reach past the box edges, so gridOf() tests each pixel's centre again before
    // counting it.
    Range rangeOf(double x0, double y0, double x1, double y1) const
    {
        return {page_.column(floorPixel(x0 * letterScale)), page_.column(ceilPixel(x1 * letterScale)), page_.row(floorPixel(y0 * letterScale)),
            page_.row(ceilPixel(y1 * letterScale))};
    }

    // Spreads the box over the grid whatever its size and averages the darkness in each cell, so
    // that large and small letters can be compared cell by cell.
    std::optional<Grid> gridOf(double x0, double y0, double x1, double y1) const
    {
        // Written as a negated comparison so that NaN is refused along with empty boxes.
        if (!(x1 - x0 > 0) || !(y1 - y0 > 0))
            return std::nullopt;
        const Range range = rangeOf(x0, y0, x1, y1);
        Grid sums{};
        std::array<int, gridCells> counts{};
        double total = 0;
        for (int i = range.r0; i <= range.r1; ++i) {
            // The pixel's centre is turned into points and then into a grid row. For a box
            // starting at 10 and 6 high, pixel row 75 is at 12.58 points, 0.43 of the way down,
            // which falls in row 7 of 18.
            const int gr = floorPixel(((i + 0.5) / letterScale - y0) / (y1 - y0) * gridRows);
            if (gr < 0 || gr >= gridRows)
                continue;
            for (int j = range.c0; j <= range.c1; ++j) {
                const int gc = floorPixel(((j + 0.5) / letterScale - x0) / (x1 - x0) * gridColumns);
                if (gc < 0 || gc >= gridColumns)
                    continue;
                const double d = page_.darkness(j, i);
                sums[std::size_t(gr * gridColumns + gc)] += d;
                ++counts[std::size_t(gr * gridColumns + gc)];
                total += d;
            }
        }
        // Less ink than one black pixel counts as blank.
        if (total < 1)
            return std::nullopt;
        // Cells that no pixel centre falls in stay 0. A box one point wide has about six pixels
        // across for twelve columns, so about half of its columns are empty.
        for (std::size_t k = 0; k < sums.size(); ++k)
            if (counts[k] > 0)
                sums[k] /= counts[k];
        return sums;
    }

    // Describes a shape twice: over the box as given and over the box drawn tightly round its dark
    // pixels. The second half lets a loose text box and a close-fitting outline agree although
    // their margins differ.
    std::optional<Features> shape(const GlyphBox& b) const
    {
        const std::optional<Grid> first = gridOf(b.x0, b.y0, b.x1, b.y1);
        if (!first)
            return std::nullopt;
        const Range range = rangeOf(b.x0, b.y0, b.x1, b.y1);
        int minC = std::numeric_limits<int>::max();
        int maxC = -1;
        int minR = std::numeric_limits<int>::max();
        int maxR = -1;
        for (int i = range.r0; i <= range.r1; ++i)
            for (int j = range.c0; j <= range.c1; ++j)
                if (page_.dark(j, i)) {
                    minC = std::min(minC, j);
                    maxC = std::max(maxC, j);
                    minR = std::min(minR, i);
                    maxR = std::max(maxR, i);
                }
        std::optional<Grid> second;
        // The far edge of the last dark pixel is one past its index, hence the + 1. With no dark
        // pixel at all, the first grid is used for both halves.
        if (maxC >= 0)
            second = gridOf(minC / letterScale, minR / letterScale, (maxC + 1) / letterScale, (maxR + 1) / letterScale);
        Features features;
        std::copy(first->begin(), first->end(), features.begin());
        std::copy((second ? *second : *first).begin(), (second ? *second : *first).end(), features.begin() + gridCells);
        return features;
    }

    // Estimates the line a box stands in from the text letters and free shapes beside it. Medians
    // keep a few odd boxes, such as a subscript, from moving the result.
    std::optional<RowMetrics> row(double cx, double y0, double y1) const
    {
        static const QString descenders = QStringLiteral("gjpqyç");
        static const QString xHeight = QStringLiteral("acemnorsuvwxz");
        // A neighbour overlaps the box vertically and has its left edge within 250 points of the
        // box's centre.
        const auto inRow = [&](const GlyphBox& b) { return b.y0 < y1 && b.y1 > y0 && std::abs(b.x0 - cx) < 250; };
        std::vector<double> bottoms;
        std::vector<double> xHeights;
        std::vector<double> heights;
        for (const CharBox& letter : letters_) {
            if (!inRow(letter.box))
                continue;
            const double h = letter.box.y1 - letter.box.y0;
            // Letters that reach below the baseline would pull base down, so they add only to the
            // heights.
            if (!descenders.contains(letter.ch))
                bottoms.push_back(letter.box.y1);
            if (xHeight.contains(letter.ch))
                xHeights.push_back(h);
            heights.push_back(h);
        }
        // Free shapes help to place the baseline but not the unit, since it is not known which
        // letters they are. The 0.6 limit leaves out marks much lower than the box asked about; a
        // free shape being recognised passes it and so counts itself.
        for (const GlyphBox& glyph : free_)
            if (inRow(glyph) && glyph.y1 - glyph.y0 > 0.6 * (y1 - y0))
                bottoms.push_back(glyph.y1);
        if (bottoms.empty() || heights.empty())
            return std::nullopt;
        std::sort(bottoms.begin(), bottoms.end());
        std::sort(xHeights.begin(), xHeights.end());
        std::sort(heights.begin(), heights.end());
        // Without an x-height letter the unit is 0.7 of the median height, so letters 7 points
        // high give 4.9. Boxes of no height are dropped in drawnLetters(); they could make the
        // unit 0, and callers divide by it.
        const double unit = xHeights.empty() ? 0.7 * heights[heights.size() / 2] : xHeights[xHeights.size() / 2];
        return RowMetrics{bottoms[bottoms.size() / 2], unit};
    }

    LetterMatch match(const Features& features, double aspect, double rel, double centre) const
    {
        // Scores per character, the characters in the order of their first template.
        std::vector<std::pair<QString, std::vector<double>>> scores;
        for (const LetterTemplate& t : templates_) {
            double difference = 0;
            for (std::size_t k = 0; k < features.size(); ++k)
                difference += std::abs(t.features[k] - features[k]);
            // The four parts are the mean cell difference, the width-to-height ratio at half
            // weight, the height and the position in the line. The logarithm treats too large and
            // too small alike: a shape twice as wide for its height adds 0.5 × ln 2 = 0.35, and so
            // does one half as wide.
            const double score = difference / double(features.size()) + 0.5 * std::abs(std::log(aspect / t.aspect))
                + std::abs(std::log(rel / t.rel)) + std::abs(centre - t.centre);
            auto entry = std::find_if(scores.begin(), scores.end(), [&](const auto& e) { return e.first == t.ch; });
            if (entry == scores.end()) {
                scores.emplace_back(t.ch, std::vector<double>{});
                entry = scores.end() - 1;
            }
            entry->second.push_back(score);
        }
        LetterMatch best;
        for (auto& [ch, values] : scores) {
            std::sort(values.begin(), values.end());
            // Averaging the two best scores keeps one chance likeness from deciding: 0.2 and 0.5
            // give 0.35. A character with a single template is judged by that one.
            const double value = values.size() == 1 ? values[0] : (values[0] + values[1]) / 2;
            // The strict comparison leaves a tie with the character learned first.
            if (value < best.score)
                best = {ch, value};
        }
        return best;
    }

    // The ink of one pixel row between x0 and x1, counted in black pixels.
    double rowInk(int r, double x0, double x1) const
    {
        double sum = 0;
        for (int c = floorPixel(x0 * letterScale); c <= ceilPixel(x1 * letterScale) && c < page_.width; ++c)
            sum += page_.darkness(c, r);
        return sum;
    }

    // A separate accent above a vowel's body: the accented vowel, or none.
    std::optional<QString> withAccent(const GlyphBox& g, const RowMetrics& metrics) const
    {
        const int top = ceilPixel(g.y0 * letterScale);
        // The search starts 1.08 units above the shape's bottom, just over the body of a vowel,
        // and climbs to the first row with less than 1.5 pixels of ink. With y0 91, y1 100 and
        // unit 5 it starts at row 567 and gives up at row 546. A letter with an unbroken stem,
        // such as b, reaches the top and is refused.
        int gap = floorPixel((g.y1 - 1.08 * metrics.unit) * letterScale);
        while (gap > top && rowInk(gap, g.x0, g.x1) >= 1.5)
            --gap;
        if (gap <= top)
            return std::nullopt;
        const double bodyTop = gap / letterScale;
        const GlyphBox body{g.x0, bodyTop, g.x1, g.y1};
        const std::optional<Features> features = shape(body);
        if (!features)
            return std::nullopt;
        const double hb = g.y1 - bodyTop;
        // Only the part below the gap is matched, but against the line metrics of the whole shape,
        // so the body is scored like a plain vowel.
        const LetterMatch found = match(*features, (g.x1 - g.x0) / hb, hb / metrics.unit,
            ((bodyTop + g.y1) / 2 - metrics.base) / metrics.unit);
        static const QString vowels = QStringLiteral("aeiou");
        static const QString accented[] = {QStringLiteral("àáâä"), QStringLiteral("èéêë"), QStringLiteral("ìíîï"),
            QStringLiteral("òóôö"), QStringLiteral("ùúûü")};
        // The length test matters because indexOf() finds an empty string at position 0, which
        // would turn a failed match into an a.
        const qsizetype vowel = found.ch.size() == 1 ? vowels.indexOf(found.ch) : -1;
        // The limit is stricter than worstMatch, because a wrong body would replace a match
        // already made. The vowel picks the string and accent() the position in it.
        if (vowel < 0 || !(found.score < 0.45))
            return std::nullopt;
        return QString(accented[vowel].at(accent(top, gap, g.x0, g.x1)));
    }

    // 0 grave, 1 acute, 2 circumflex, 3 diaeresis, from the ink of the rows top..gap.
    int accent(int top, int gap, double x0, double x1) const
    {
        const int c0 = floorPixel(x0 * letterScale);
        const int c1 = ceilPixel(x1 * letterScale);
        // The mean column of the ink in the rows from..to, without the last, each pixel weighted
        // by its darkness.
        const auto cx = [&](int from, int to) {
            double weighted = 0;
            double sum = 0;
            for (int r = from; r < to; ++r)
                for (int c = c0; c <= c1 && c < page_.width; ++c) {
                    const double d = page_.darkness(c, r);
                    weighted += d * c;
                    sum += d;
                }
            return sum > 0 ? weighted / sum : 0.0;
        };
        const int mid = (top + gap) / 2;
        const double a = cx(top, mid);
        const double b = cx(mid, gap + 1);
        // A slanting stroke moves sideways between its upper and lower half by at least 8 % of the
        // width, which is 2.4 pixels for a letter 5 points wide. Ink further left at the top than
        // below is a grave, the reverse an acute.
        if (std::abs(a - b) >= (x1 - x0) * letterScale * 0.08)
            return a < b ? 0 : 1;
        const int c = nearestPixel((x0 + x1) / 2 * letterScale);
        double centreInk = 0;
        for (int r = top; r <= gap; ++r)
            centreInk += page_.darkness(c, r);
        // Of the two symmetrical marks a circumflex has ink in the middle column, while a
        // diaeresis leaves it bare between its dots. Over 12 rows the column needs 1.8 pixels of
        // ink to count as a circumflex.
        return centreInk >= (gap - top + 1) * 0.15 ? 2 : 3;
    }

    const LetterRaster& page_;
    const std::vector<GlyphBox>& free_;
    std::vector<CharBox> letters_;
    std::vector<LetterTemplate> templates_;
    std::map<QString, int> counts_;
};

} // namespace

// Takes PDF coordinates, where y grows upwards, and returns boxes measured from the page top.
// Paths that are not filled, or are outside the size limits, are passed over.
std::vector<GlyphBox> glyphShapes(const std::vector<PdfPathObject>& paths, double pageHeight)
{
    std::vector<GlyphBox> boxes;
    for (const PdfPathObject& path : paths) {
        if (path.fill == PdfFillRule::None || path.segments.empty())
            continue;
        double left = std::numeric_limits<double>::infinity();
        double bottom = left;
        double right = -left;
        double top = -left;
        bool curved = false;
        std::set<long long> xs;
        std::set<long long> ys;
        for (const PdfSegment& segment : path.segments) {
            left = std::min(left, segment.point.x);
            right = std::max(right, segment.point.x);
            bottom = std::min(bottom, segment.point.y);
            top = std::max(top, segment.point.y);
            curved = curved || segment.kind == PdfSegmentKind::Bezier;
            // Coordinates are compared in tenths of a point, so 10.02 and 10.04 count as one. The
            // clamp keeps extreme values within what llround can return.
            xs.insert(std::llround(std::clamp(segment.point.x * 10, -1e15, 1e15)));
            ys.insert(std::llround(std::clamp(segment.point.y * 10, -1e15, 1e15)));
        }
        const double width = right - left;
        const double height = top - bottom;
        if (width < thinnest || height < thinnest || width > largest || height > largest)
            continue;
        // Straight outlines with at most two different x and two different y values are plain
        // rectangles, such as rules and bars, and are left out.
        if (curved || xs.size() > 2 || ys.size() > 2)
            boxes.push_back({left, pageHeight - top, right, pageHeight - bottom});
    }
    return boxes;
}

// The checks run from cheap to costly, so render() is not called for a page without shapes,
// without text to learn from, or without a free shape. The result follows the order of the shapes,
// not the reading order.
std::vector<PageChar> drawnLetters(const PageText& page, const std::vector<GlyphBox>& shapes, double pageHeight,
                                   const std::function<std::optional<PdfRaster>()>& render)
{
    if (shapes.empty())
        return {};
    std::vector<CharBox> chars;
    const QString& text = page.text;
    for (qsizetype p = 0; p < text.size();) {
        // A surrogate pair is one character over two positions; the box of its first position is
        // used.
        const qsizetype length = text.at(p).isHighSurrogate() && p + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(p, length);
        if (!ch.trimmed().isEmpty() && std::size_t(p) < page.boxes.size()) {
            const PdfBox& box = page.boxes[std::size_t(p)];
            if (!(box.top - box.bottom <= 0))
                chars.push_back({ch, {box.left, pageHeight - box.top, box.right, pageHeight - box.bottom}});
        }
        p += length;
    }
    if (chars.empty())
        return {};
    std::vector<GlyphBox> free;
    for (const GlyphBox& g : shapes) {
        const bool covered = std::any_of(chars.begin(), chars.end(), [&](const CharBox& c) {
            // The boxes must overlap by more than 0.3 points both ways, so a neighbour that merely
            // touches does not hide a shape: a character ending at 20.2 leaves one starting at
            // 20.0 free.
            return c.box.x0 < g.x1 - 0.3 && c.box.x1 > g.x0 + 0.3 && c.box.y0 < g.y1 - 0.3 && c.box.y1 > g.y0 + 0.3;
        });
        if (!covered)
            free.push_back(g);
    }
    if (free.empty())
        return {};
    const std::optional<PdfRaster> raster = render();
    // LetterRaster reads four bytes for each pixel without checking the buffer, so its length must
    // fit exactly. Widening to qsizetype first keeps the product from overflowing int.
    if (!raster || raster->width < 1 || raster->height < 1
        || raster->rgba.size() != qsizetype(raster->width) * raster->height * 4)
        return {};
    const LetterRaster pixels(*raster);
    const Recogniser recogniser(pixels, chars, free);
    std::vector<PageChar> found;
    for (const GlyphBox& g : free)
        if (std::optional<PageChar> letter = recogniser.recognise(g))
            found.push_back(std::move(*letter));
    return found;
}

} // namespace sorel::detail
