/*
 * Turns the positioned glyphs of a page into characters in reading order, adding the spaces and
 * line breaks that their gaps imply. Consecutive glyphs first become runs. Runs on about the same
 * baseline wait in a buffer sorted by x, and each run read from it is compared with the one read
 * before it to choose a space, a line break or nothing. Characters gather in a line; when it
 * closes, repeated spaces collapse and ligatures split. The finished list is then cut into UTF-16
 * units.
 */
#include "core/services/pdf/pdf_text_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorel::detail {

namespace {

// Runs narrower than this are not text (PDFium's size epsilon).
constexpr double sizeEpsilon = 0.01;
// How far, in em, a glyph may sit from where the previous one's advance leaves the pen and still continue its run.
constexpr double runTolerance = 0.1;
// A glyph repeating one of the last 7 within 0.07 em is drawn again for fake bold.
constexpr int repeatedGlyphWindow = 7;
constexpr double repeatedGlyphDistance = 0.07;
// A run equal to one of the 5 before it is drawn again for fake bold.
constexpr int repeatedRunWindow = 5;

// The height of the glyph's em square: its matrix's area over its width, so a slant does not enlarge it.
double drawnSize(const PdfGlyph& glyph)
{
    // With the slanted matrix a = 12, b = 0, c = 4, d = 12 the area is 144 and the width 12, so
    // the size is still 12.
    return std::abs(glyph.a * glyph.d - glyph.b * glyph.c) / std::hypot(glyph.a, glyph.b);
}

// The box of a glyph: its ink, or for a glyph without ink the advance, size/1000 high, on its baseline.
PdfBox charBox(const PdfGlyph& glyph)
{
    if (glyph.hasInk)
        return glyph.ink;
    const double xs[] = {0, glyph.advance, glyph.advance, 0};
    const double ys[] = {0, 0, 0.001, 0.001};
    PdfBox box{glyph.origin.x, glyph.origin.y, glyph.origin.x, glyph.origin.y};
    // All four corners count, since a rotated or mirrored matrix can make any of them the extreme
    // one.
    for (int i = 0; i < 4; ++i) {
        const double x = glyph.origin.x + glyph.a * xs[i] + glyph.c * ys[i];
        const double y = glyph.origin.y + glyph.b * xs[i] + glyph.d * ys[i];
        box = {std::min(box.left, x), std::min(box.bottom, y), std::max(box.right, x), std::max(box.top, y)};
    }
    return box;
}

PdfBox unite(const PdfBox& a, const PdfBox& b)
{
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
            std::max(a.top, b.top)};
}

// The overlap of two boxes; empty (right <= left or top <= bottom) when they do not meet.
PdfBox intersect(const PdfBox& a, const PdfBox& b)
{
    return {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
            std::min(a.top, b.top)};
}

// Touching edges count as empty, so boxes that only share a border do not overlap.
bool isEmpty(const PdfBox& box)
{
    return box.left >= box.right || box.bottom >= box.top;
}

bool contains(double left, double bottom, double right, double top, PdfPoint p)
{
    return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

// A glyph's width in thousandths of an em: its advance, else its ink.
int charWidth(const PdfGlyph& glyph)
{
    // An advance of 0.5 gives 500. Without an advance, ink 6 points wide at size 12 gives 500 as
    // well.
    const long advance = std::lround(std::abs(glyph.advance) * 1000);
    if (advance > 0)
        return static_cast<int>(advance);
    if (!glyph.hasInk)
        return 0;
    return static_cast<int>(std::lround(glyph.ink.width() / drawnSize(glyph) * 1000));
}

// The share shrinks as the width grows. With limits 400, 700 and 800, a width of 300 gives 150,
// 500 gives 125, and 750 and 900 both give 150. A width equal to a limit falls in the band above
// it, so 400 gives 100.
double normaliseThreshold(double threshold, int t1, int t2, int t3)
{
    if (threshold < t1)
        return threshold / 2;
    if (threshold < t2)
        return threshold / 4;
    if (threshold < t3)
        return threshold / 5;
    return threshold / 6;
}

// Must be tested before `ligatureLetters`, whose default case turns any other character into "st".
bool isLigature(char32_t c)
{
    return c >= 0xFB00 && c <= 0xFB06;
}

std::u32string ligatureLetters(char32_t c)
{
    switch (c) {
    case 0xFB00: return U"ff";
    case 0xFB01: return U"fi";
    case 0xFB02: return U"fl";
    case 0xFB03: return U"ffi";
    case 0xFB04: return U"ffl";
    default: return U"st";  // U+FB05 and U+FB06
    }
}

enum class Insert { None, Space, LineBreak };

// Serves one page and one `build` call, because the runs, the open line and the output accumulate
// in its fields.
class Layout {
public:
    explicit Layout(const PdfGlyphs& page)
        : page_(page)
    {
    }

    PdfTextPage build()
    {
        makeRuns();
        // Indexes into `runs_`, sorted by the x of each run's origin. `runs_` no longer changes
        // once `makeRuns` has returned, so indexes and references to it stay valid.
        std::vector<size_t> buffer;
        for (size_t r = 0; r < runs_.size(); ++r) {
            const Run& run = runs_[r];
            // A run skipped here or as a repeat never reaches `readRun`, so the next run is joined
            // to the last one actually read.
            if (std::abs(run.rect.width()) < sizeEpsilon)
                continue;
            if (buffer.empty()) {
                buffer.push_back(r);
                continue;
            }
            if (repeatsEarlierRun(r))
                continue;
            // Runs near the buffered baseline wait to be read in x order; a larger jump reads the buffer out.
            const Run& last = runs_[buffer.back()];
            // A quarter of the wider of two glyphs: the last of the rightmost buffered run and the
            // first of this one. With widths of 6 and 5 points it is 1.5, so a baseline more than
            // 3 points away empties the buffer.
            const double threshold = std::max(widthOnPage(lastGlyph(last), last), widthOnPage(firstGlyph(run), run)) / 4;
            if (std::abs(run.pos.y - last.pos.y) > threshold * 2) {
                for (size_t b : buffer)
                    readRun(b);
                buffer.assign(1, r);
                continue;
            }
            // Searched from the right for the first run that starts at or before this one. Runs
            // with equal x therefore keep their content order, and a run left of all the others
            // goes to the front.
            auto at = buffer.begin();
            for (size_t i = buffer.size(); i > 0; --i) {
                if (run.pos.x >= runs_[buffer[i - 1]].pos.x) {
                    at = buffer.begin() + static_cast<std::ptrdiff_t>(i);
                    break;
                }
            }
            buffer.insert(at, r);
        }
        // The last group has no baseline jump after it to read it out, and its line has no break
        // to close it.
        for (size_t b : buffer)
            readRun(b);
        closeLine();
        return finish();
    }

private:
    // The glyphs from `first` up to but not including `end`, which follow each other in the page's
    // list. `pos` is the origin of the first one, and the whole run is measured in that glyph's
    // frame.
    struct Run {
        size_t first = 0;
        size_t end = 0;
        PdfBox rect;
        PdfPoint pos;
        double size = 0;
        // The run's text space: the first glyph's matrix scaled to a unit em, inverted.
        double ia = 1, ib = 0, ic = 0, id = 1;
        // The same unit matrix before inversion; `between` reads `b` and `c` to see whether the
        // run lies level.
        double a = 1, b = 0, c = 0, d = 1;

        // A page point in this run's text space, relative to its first origin.
        PdfPoint toText(PdfPoint p) const
        {
            const double x = p.x - pos.x;
            const double y = p.y - pos.y;
            return {ia * x + ic * y, ib * x + id * y};
        }
    };

    // A character on its way to the output. One added by the layout keeps size 0, width 0 and no
    // font or glyph id, and `generated` relies on those zeros.
    struct Pending {
        char32_t unicode = 0;
        PdfBox box;
        PdfPoint origin;
        bool generated = false;
        double size = 0;
        int font = -1;
        int gid = -1;
        int width = 0;  // of its glyph, in thousandths of an em
    };

    const PdfGlyph& firstGlyph(const Run& run) const { return page_.glyphs[run.first]; }
    const PdfGlyph& lastGlyph(const Run& run) const { return page_.glyphs[run.end - 1]; }

    double widthOnPage(const PdfGlyph& glyph, const Run& run) const { return charWidth(glyph) * run.size / 1000; }

    // Consecutive glyphs of one span, each where the previous one's advance left the pen.
    void makeRuns()
    {
        const auto& glyphs = page_.glyphs;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const PdfGlyph& g = glyphs[i];
            // The new glyph is tested against its direct predecessor, not the run's start, so
            // small offsets within tolerance may add up along a run.
            if (!runs_.empty() && runs_.back().end == i && follows(glyphs[i - 1], g)) {
                runs_.back().end = i + 1;
                runs_.back().rect = unite(runs_.back().rect, charBox(g));
                continue;
            }
            Run run;
            run.first = i;
            run.end = i + 1;
            run.rect = charBox(g);
            run.pos = g.origin;
            run.size = drawnSize(g);
            run.a = g.a / run.size;
            run.b = g.b / run.size;
            run.c = g.c / run.size;
            run.d = g.d / run.size;
            // The inverse of a 2 × 2 matrix: swap `a` and `d`, negate `b` and `c`, divide by the
            // determinant. `toText` then undoes rotation and slant but keeps distances in points,
            // as the size was divided out first.
            const double det = run.a * run.d - run.b * run.c;
            run.ia = run.d / det;
            run.ib = -run.b / det;
            run.ic = -run.c / det;
            run.id = run.a / det;
            runs_.push_back(run);
        }
    }

    static bool follows(const PdfGlyph& previous, const PdfGlyph& next)
    {
        // A change of span starts a new run even when the glyph sits exactly at the pen.
        if (previous.span != next.span)
            return false;
        const double x = next.origin.x - (previous.origin.x + previous.advance * previous.a);
        const double y = next.origin.y - (previous.origin.y + previous.advance * previous.b);
        // The offset from the pen goes through the inverse of the previous glyph's matrix, which
        // turns points into em. At size 12 the tolerance of 0.1 thus allows 1.2 points along or
        // across the baseline.
        const double det = previous.a * previous.d - previous.b * previous.c;
        const double ex = (previous.d * x - previous.c * y) / det;
        const double ey = (-previous.b * x + previous.a * y) / det;
        return std::abs(ex) <= runTolerance && std::abs(ey) <= runTolerance;
    }

    bool repeatsEarlierRun(size_t r) const
    {
        // For r = 8 this is 3, so runs 7 down to 3 are compared. The test also keeps the unsigned
        // subtraction from wrapping for the first runs.
        const size_t from = r > static_cast<size_t>(repeatedRunWindow) ? r - repeatedRunWindow : 0;
        for (size_t k = r; k > from; --k)
            if (sameRun(runs_[r], runs_[k - 1]))
                return true;
        return false;
    }

    bool sameRun(const Run& current, const Run& earlier) const
    {
        const PdfBox overlap = intersect(earlier.rect, current.rect);
        if (isEmpty(overlap))
            return false;
        // At least half of the current run's width must be covered: a run 40 points wide needs an
        // overlap of 20.
        if (std::abs(overlap.width() - current.rect.width()) > current.rect.width() / 2)
            return false;
        if (std::abs(earlier.size - current.size) > 1e-3)
            return false;
        if (earlier.end - earlier.first != current.end - current.first)
            return false;
        // Glyph ids and fonts are compared rather than characters, so the same letters in another
        // font are not a repeat.
        for (size_t i = 0; i < current.end - current.first; ++i) {
            const PdfGlyph& x = page_.glyphs[earlier.first + i];
            const PdfGlyph& y = page_.glyphs[current.first + i];
            if (x.gid != y.gid || x.font != y.font)
                return false;
        }
        // The shift between the origins must stay small. At size 12 with a last glyph 500 wide, x
        // may differ by 5.4 points; with an overlap 60 points wide and less high, y may differ by
        // 7.5.
        const double charSize = charWidth(lastGlyph(earlier));
        const double largest = std::max({overlap.height(), overlap.width(), earlier.size});
        return std::abs(current.pos.x - earlier.pos.x) <= 0.9 * charSize * earlier.size / 1000
            && std::abs(current.pos.y - earlier.pos.y) <= largest / 8;
    }

    static bool endsLine(const PdfBox& current, const PdfBox& previous)
    {
        // Low boxes, such as those of a dash or a glyph without ink, say little about the line, so
        // the baseline test in `between` decides for them.
        if (current.height() <= 4.5 || previous.height() <= 4.5)
            return false;
        // True when the vertical extents do not overlap: 100 to 110 and 112 to 122 give 112 >=
        // 110, a new line.
        return std::max(current.bottom, previous.bottom) >= std::min(current.top, previous.top);
    }

    // Positions are along the previous run's baseline. With the last glyph at 20, 6 wide, and a
    // threshold of 1.5, a run at 27 is within 1 of the glyph's end and gets no space. At 28 it is
    // 2 away, and its distance of 8 from the last origin exceeds 7.5, so it gets one. A jump back
    // to 10 gets one too.
    static bool needsSpace(PdfPoint pos, double lastPos, double thisWidth, double lastWidth, double threshold)
    {
        if (std::abs(lastPos + lastWidth - pos.x) <= threshold)
            return false;
        const double thresholdPos = threshold + lastWidth;
        const double difference = pos.x - lastPos;
        if (std::abs(difference) > thresholdPos)
            return true;
        if (pos.x < 0 && -thresholdPos > difference)
            return true;
        return difference > thisWidth + lastWidth;
    }

    // Line breaks are decided before spaces, as vertical distance outweighs any gap along the
    // baseline. Both runs are measured in the frame of the previous one, so rotated text follows
    // the same rules.
    Insert between(const Run& run, const Run& previous) const
    {
        if (endsLine(run.rect, previous.rect))
            return Insert::LineBreak;
        const PdfGlyph& last = lastGlyph(previous);
        const PdfGlyph& first = firstGlyph(run);
        const double lastPos = previous.toText(last.origin).x;
        const int lastChars = charWidth(last);
        const int thisChars = charWidth(first);
        const double lastWidth = lastChars * previous.size / 1000;
        const double thisWidth = thisChars * run.size / 1000;
        const double threshold = std::max(lastWidth, thisWidth) / 4;
        const PdfPoint pos = previous.toText(run.pos);

        // With glyphs 6 points wide the threshold is 1.5, so a start more than 3 points above or
        // 4.5 below the baseline is a new line. A shift under one point counts only if it is also
        // larger than the move along the baseline.
        bool newLine = (pos.y > threshold * 2 || pos.y < threshold * -3)
            && (std::abs(pos.y) >= 1 || std::abs(pos.y) > std::abs(pos.x));
        // A raised or lowered run within the height of a line of several glyphs continues that line.
        if (newLine && previous.end - previous.first > 1 && lastPos > 0 && previous.b < 0.1 && previous.c < 0.1) {
            // It is enough that one run's origin lies within the height of the other's box, which
            // keeps an exponent or an index on its line. The horizontal bounds only ask for an x
            // from 0 to 1000 points on the page.
            if (contains(0, previous.rect.bottom, 1000, previous.rect.top, run.pos)
                || contains(0, run.rect.bottom, 1000, run.rect.top, previous.pos))
                newLine = false;
        }
        if (newLine)
            return Insert::LineBreak;

        // The text already has a space at the join, so a second one would be superfluous.
        if ((!first.unicode.empty() && first.unicode.front() == U' ')
            || (!last.unicode.empty() && last.unicode.back() == U' '))
            return Insert::None;
        // The wider glyph sets the limit, scaled by the size of its own run. Widths 500 and 300 at
        // size 12 give 500 / 4 = 125, hence 1.5 points.
        double threshold2 = normaliseThreshold(std::max(lastChars, thisChars), 400, 700, 800);
        threshold2 *= lastChars >= thisChars ? previous.size : run.size;
        threshold2 /= 1000;
        if ((threshold2 < 1.4881 && threshold2 > 1.4879) || (threshold2 < 1.39001 && threshold2 > 1.38999))
            threshold2 *= 1.5;
        return needsSpace(pos, lastPos, thisWidth, lastWidth, threshold2) ? Insert::Space : Insert::None;
    }

    // A space or line break placed after the last character.
    std::optional<Pending> generated(char32_t unicode) const
    {
        // The open line comes first; just after `closeLine` it is empty and the last finished
        // character serves instead. With neither there is nothing to follow, so the text never
        // starts with a character made here.
        const Pending* previous = !line_.empty() ? &line_.back() : !out_.empty() ? &out_.back() : nullptr;
        if (!previous)
            return std::nullopt;
        double size = previous->size;
        // A generated predecessor has neither size nor height and ends up with 1. Its width is 0,
        // so the line feed lands exactly on the carriage return before it.
        if (size == 0)
            size = previous->box.height();
        if (size == 0)
            size = 1;
        Pending p;
        p.unicode = unicode;
        p.generated = true;
        // After a glyph at x = 100, 500 wide at size 12, the new character sits at 106, with an
        // empty box.
        p.origin = {previous->origin.x + previous->width * size / 1000, previous->origin.y};
        p.box = {p.origin.x, p.origin.y, p.origin.x, p.origin.y};
        return p;
    }

    bool lineEndsWithSpace() const
    {
        if (!line_.empty())
            return line_.back().unicode == U' ';
        return !out_.empty() && out_.back().unicode == U' ';
    }

    // Within a run: the font's half space, or a share of the glyph's width when the space is missing or wide.
    double kerningThreshold(const PdfGlyph& glyph, double size) const
    {
        // At size 12 a space advance of 0.25 is 3 points and gives a threshold of 1.5. An advance
        // of 0.5 is 6 points, over a third of the size, so the glyph's width decides: 500 / 5 =
        // 100, or 1.2 points.
        double threshold = size * page_.fonts[static_cast<size_t>(glyph.font)].spaceAdvance;
        threshold = threshold > size / 3 ? 0 : threshold / 2;
        if (threshold == 0)
            threshold = size * normaliseThreshold(charWidth(glyph), 300, 500, 700) / 1000;
        return threshold;
    }

    // Appends one run to the open line: first the join with the run read before it, then its
    // glyphs, with spaces where the gaps inside the run are wide enough.
    void readRun(size_t r)
    {
        const Run& run = runs_[r];
        if (previousRun_) {
            switch (between(run, runs_[*previousRun_])) {
            case Insert::None:
                break;
            case Insert::Space:
                if (auto space = generated(U' '))
                    line_.push_back(*space);
                break;
            case Insert::LineBreak:
                // The line is closed first so that the break follows its last character. The break
                // goes straight to `out_`, whereas a space joins the open line and can still
                // collapse with its neighbours.
                closeLine();
                if (!out_.empty()) {
                    for (char32_t c : {U'\r', U'\n'})
                        if (auto brk = generated(c))
                            out_.push_back(*brk);
                }
                break;
            }
        }
        previousRun_ = r;

        // Gaps shared by every glyph of a letter-spaced run are its spacing, not word gaps.
        std::vector<double> gaps;
        for (size_t i = run.first + 1; i < run.end; ++i)
            gaps.push_back(gapAfter(run, page_.glyphs[i - 1], page_.glyphs[i]));
        // Gaps of 2, 2 and 5 points give a base of 2 and leave 0, 0 and 3, so only the last can
        // become a space. A single gap cannot show whether it is spacing, so the base stays 0.
        double baseSpace = 0;
        if (gaps.size() >= 2 && std::all_of(gaps.begin(), gaps.end(), [](double g) { return g > 0.001; }))
            baseSpace = *std::min_element(gaps.begin(), gaps.end());

        for (size_t i = run.first; i < run.end; ++i) {
            const PdfGlyph& glyph = page_.glyphs[i];
            const double size = drawnSize(glyph);
            if (i > run.first) {
                const double spacing = gaps[i - run.first - 1] - baseSpace;
                if (spacing > 0 && !lineEndsWithSpace() && spacing >= kerningThreshold(glyph, size)) {
                    Pending space;
                    space.unicode = U' ';
                    space.generated = true;
                    // Placed at the glyph after the gap, unlike the spaces of `generated`, which
                    // sit at the end of the character before.
                    space.origin = glyph.origin;
                    space.box = {glyph.origin.x, glyph.origin.y, glyph.origin.x, glyph.origin.y};
                    line_.push_back(space);
                }
            }
            if (repeatsRecentGlyph(glyph, size)) {
                // When the first glyph of a run is dropped, the space before it goes too;
                // otherwise the copy would leave a gap in the text.
                if (i == run.first && !line_.empty() && line_.back().unicode == U' ')
                    line_.pop_back();
                continue;
            }
            // One glyph may stand for several characters, which then share its box and origin; a
            // glyph with no characters adds nothing.
            for (char32_t unicode : glyph.unicode) {
                Pending p;
                p.unicode = unicode == 0 ? U'\uFFFD' : unicode;
                p.box = charBox(glyph);
                p.origin = glyph.origin;
                p.size = size;
                p.font = glyph.font;
                p.gid = glyph.gid;
                p.width = charWidth(glyph);
                line_.push_back(p);
            }
        }
    }

    // The distance between where a glyph's advance leaves the pen and the next glyph, along the run's baseline.
    static double gapAfter(const Run& run, const PdfGlyph& previous, const PdfGlyph& next)
    {
        // Both points go through the run's own frame, so rotated text is measured along its
        // baseline. A glyph at 100 with an advance of 0.5 at size 12 leaves the pen at 106, and a
        // next glyph at 108 gives 2; overlapping glyphs give a negative gap.
        const PdfPoint pen{previous.origin.x + previous.advance * previous.a,
                           previous.origin.y + previous.advance * previous.b};
        return run.toText(next.origin).x - run.toText(pen).x;
    }

    bool repeatsRecentGlyph(const PdfGlyph& glyph, double size) const
    {
        // At size 12 a copy must lie less than 0.84 points away in both x and y.
        const double threshold = repeatedGlyphDistance * size;
        // Only the open line is searched, so a repeat is not recognised across a line break.
        // Generated spaces never match but take up places in the window.
        const size_t count = std::min(line_.size(), static_cast<size_t>(repeatedGlyphWindow));
        for (size_t n = line_.size(); n > line_.size() - count; --n) {
            const Pending& p = line_[n - 1];
            if (!p.generated && p.gid == glyph.gid && p.font == glyph.font
                && std::abs(p.origin.x - glyph.origin.x) < threshold
                && std::abs(p.origin.y - glyph.origin.y) < threshold)
                return true;
        }
        return false;
    }

    // Ends the line: consecutive spaces collapse to the first, ligatures split into letters sharing their box.
    void closeLine()
    {
        bool previousSpace = false;
        for (const Pending& p : line_) {
            const bool space = p.unicode == U' ';
            if (space && previousSpace)
                continue;
            previousSpace = space;
            if (!isLigature(p.unicode)) {
                out_.push_back(p);
                continue;
            }
            // Split only now, so that up to this point a ligature counts as a single entry when
            // repeated glyphs are looked for.
            for (char32_t letter : ligatureLetters(p.unicode)) {
                Pending piece = p;
                piece.unicode = letter;
                out_.push_back(piece);
            }
        }
        line_.clear();
    }

    PdfTextPage finish() const
    {
        PdfTextPage page;
        page.chars.reserve(out_.size());
        const auto add = [&page](const Pending& p, char16_t unit, const std::shared_ptr<const PdfFont>& font) {
            PdfChar c;
            c.unicode = unit;
            // Counts UTF-16 units, not characters: a character outside the basic plane takes two
            // indexes.
            c.index = static_cast<int>(page.chars.size());
            c.box = p.box;
            c.origin = p.origin;
            c.generated = p.generated;
            c.fontSize = p.generated ? 0 : p.size;
            c.font = font;
            page.chars.push_back(std::move(c));
        };
        for (const Pending& p : out_) {
            const std::shared_ptr<const PdfFont> font =
                p.generated || p.font < 0 ? nullptr : page_.fonts[static_cast<size_t>(p.font)].font;
            // U+1D400 leaves 0xD400 after the subtraction and becomes the pair D835 DC00, both
            // halves with the same box, origin and font.
            if (p.unicode > 0xFFFF && p.unicode <= 0x10FFFF) {
                const char32_t v = p.unicode - 0x10000;
                add(p, static_cast<char16_t>(0xD800 + (v >> 10)), font);
                add(p, static_cast<char16_t>(0xDC00 + (v & 0x3FF)), font);
            } else {
                add(p, p.unicode > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(p.unicode), font);
            }
        }
        return page;
    }

    // Held by reference, so the glyphs must outlive the layout.
    const PdfGlyphs& page_;
    std::vector<Run> runs_;
    // The open line in reading order, not yet collapsed or split; `closeLine` moves it to `out_`
    // and empties it.
    std::vector<Pending> line_;
    std::vector<Pending> out_;
    // Empty until the first run has been read, which therefore gets no join before it.
    std::optional<size_t> previousRun_;
};

} // namespace

PdfTextPage layOutText(const PdfGlyphs& page)
{
    return Layout(page).build();
}

} // namespace sorel::detail

namespace sorel {

// One unit is appended per entry, so position i in the string is `chars[i]`, and surrogate halves
// stay side by side.
QString PdfTextPage::text() const
{
    QString text;
    text.reserve(static_cast<qsizetype>(chars.size()));
    for (const PdfChar& c : chars)
        text.append(QChar(c.unicode));
    return text;
}

} // namespace sorel
