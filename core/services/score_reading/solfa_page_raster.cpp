/*
 * Finds what is drawn around the text of a rendered page: bars, braces, volta brackets,
 * underlines, fermatas and the weight of the ink. The page pass at the end drives the rest: it
 * checks the raster, puts the fermatas into the lines as glyphs, then runs on each line the
 * detectors that suit its kind and stores their results in the line's geometry. Fermatas come
 * first because they add, change and remove lines. Detectors take positions in points of the
 * single page, work in pixels at two per point, and give points back. The page's place in the
 * document is therefore added only when the final lines are made.
 */
#include "core/services/score_reading/solfa_page_raster.h"

#include "core/models/solfa/solfa_text.h"
#include "core/services/pdf/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sorel::detail {

namespace {

// Pixels per point of the page render.
constexpr double scale = 2;
// The sum of a pixel's three colour bytes up to which it is dark.
constexpr int darkSum = 419;
// Two bars closer than this (points) may be one bar drawn as a frame.
constexpr double joinGap = 8;

// The raster read in place.
class Pixels {
public:
    // Keeps a pointer into the raster's bytes without copying them, so the raster must outlive
    // this object.
    explicit Pixels(const PdfRaster& raster)
        : width(raster.width)
        , height(raster.height)
        , bytes_(reinterpret_cast<const std::uint8_t*>(raster.rgba.constData()))
    {
    }

    // A pixel outside the raster reads as white. The run scanners rely on this when they probe one
    // column past the right edge or a few pixels beside a bar. For a grey pixel the limit falls
    // between 139 (sum 417, dark) and 140 (sum 420, not dark).
    bool dark(int c, int r) const
    {
        if (c < 0 || r < 0 || c >= width || r >= height)
            return false;
        // Widened before multiplying so that the index of a large page can't overflow int. Each
        // pixel takes four bytes and the fourth is not read.
        const std::uint8_t* p = bytes_ + (std::size_t(r) * std::size_t(width) + std::size_t(c)) * 4;
        return int(p[0]) + p[1] + p[2] <= darkSum;
    }

    // Any of the pixels c - 1, c and c + 1 of row r.
    bool stroke(int c, int r) const { return dark(c - 1, r) || dark(c, r) || dark(c + 1, r); }

    // Clamping needs a width and height of at least 1; the page pass makes sure of it before any
    // detector runs.
    int column(int c) const { return std::clamp(c, 0, width - 1); }
    int row(int r) const { return std::clamp(r, 0, height - 1); }

    const int width;
    const int height;

private:
    const std::uint8_t* bytes_;
};

int colons(const SourceLine& line)
{
    return int(line.text().count(QLatin1Char(':')));
}

// The test that splits lines into two kinds throughout: two colons or more make a note line, while
// none or one leaves a line that can carry a fermata.
bool isNoteLine(const SourceLine& line)
{
    return colons(line) >= 2;
}

// Null when the line has nothing but blanks. The pointer leads into the line's glyph list and must
// not be kept after that list changes.
const SolfaGlyph* firstInked(const SourceLine& line)
{
    for (const SolfaGlyph& glyph : line.glyphs())
        if (!glyph.isBlank())
            return &glyph;
    return nullptr;
}

const SolfaGlyph* lastInked(const SourceLine& line)
{
    for (auto it = line.glyphs().rbegin(); it != line.glyphs().rend(); ++it)
        if (!it->isBlank())
            return &*it;
    return nullptr;
}

// Emptiness is tested first because every string contains the empty string, which would otherwise
// count as a dot.
bool isDot(const QString& text)
{
    return !text.trimmed().isEmpty() && QStringView(u".·•").contains(text);
}

// A line made by a later step of the page pass: its glyphs at its place with its bars, nothing else measured.
SourceLine rebuilt(const SourceLine& line, QList<SolfaGlyph> glyphs)
{
    SourceLineGeometry geometry;
    geometry.bars = line.bars();
    return SourceLine(std::move(glyphs), line.y(), line.height(), std::move(geometry));
}

// A space between two edges; a sign that overlaps its neighbour turns them round, and a glyph never ends before
// it starts.
SolfaGlyph spaceGlyph(double x0, double x1)
{
    return SolfaGlyph{QStringLiteral(" "), std::min(x0, x1), std::max(x0, x1), std::nullopt};
}

// The size test makes the unchecked byte reads in Pixels valid. The pixel count is computed in
// double so that a huge width and height can't overflow before being compared with the limit.
bool usable(const PdfRaster* raster)
{
    return raster && raster->width >= 1 && raster->height >= 1
        && double(raster->width) * raster->height <= pdfRenderMaxPixels
        && raster->rgba.size() == qsizetype(raster->width) * raster->height * 4;
}

// ---- Fermatas ----------------------------------------------------------------------------------------------------

struct Component {
    // A connected patch of dark pixels: n is its pixel count, and the box edges are inclusive, so
    // a single pixel has width and height 1.
    int n = 0;
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;

    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    double cx() const { return (double(x0) + x1) / 2; }
    double cy() const { return (double(y0) + y1) / 2; }
};

// In pixels, like the component boxes it is compared with.
struct TextCentre {
    double x = 0;
    double y = 0;
};

// One byte a pixel: text masked, taken by a component.
constexpr std::uint8_t masked = 1;
constexpr std::uint8_t visited = 2;

// Flood fill over pixels that touch by a side, with its own stack so that a large shape can't
// exhaust the call stack. Any nonzero mark keeps a pixel out, so masked text is neither a start
// nor a bridge between shapes. The marks are changed in place.
std::vector<Component> componentsOf(const Pixels& pixels, std::vector<std::uint8_t>& marks, double limit)
{
    std::vector<Component> components;
    std::vector<std::pair<int, int>> stack;
    const int w = pixels.width;
    const auto mark = [&](int c, int r) -> std::uint8_t& { return marks[std::size_t(r) * std::size_t(w) + std::size_t(c)]; };
    for (int r = 0; r < pixels.height; ++r) {
        for (int c = 0; c < w; ++c) {
            if (mark(c, r) != 0 || !pixels.dark(c, r))
                continue;
            Component part{0, c, c, r, r};
            // Marked when pushed rather than when popped, so that a pixel reached from two
            // neighbours is stacked and counted once.
            mark(c, r) |= visited;
            stack.assign(1, {c, r});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++part.n;
                part.x0 = std::min(part.x0, x);
                part.x1 = std::max(part.x1, x);
                part.y0 = std::min(part.y0, y);
                part.y1 = std::max(part.y1, y);
                // Filling stops as soon as the count passes the limit, so the box recorded for a
                // very large shape covers only the pixels reached so far.
                if (part.n > limit)
                    break;
                const std::pair<int, int> around[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& [nx, ny] : around) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= pixels.height)
                        continue;
                    if (mark(nx, ny) != 0 || !pixels.dark(nx, ny))
                        continue;
                    mark(nx, ny) |= visited;
                    stack.emplace_back(nx, ny);
                }
            }
            components.push_back(part);
        }
    }
    return components;
}

// The inverted fermata's target: a line of verse digits and dots above the last note line above it.
std::optional<qsizetype> invertedTarget(const QList<SourceLine>& lines, const Fermata& f)
{
    static const QRegularExpression shortWord = solfaRegex(QStringLiteral("\\b[A-Za-z]{1,3}\\b"));
    static const QRegularExpression digitsAndDots = solfaRegex(QStringLiteral("^[\\d\\s.·•𝄐]+$"));
    static const QRegularExpression digit = solfaRegex(QStringLiteral("\\d"));
    // Takes the last match in list order, which is the lowest note line above the sign as long as
    // the lines run down the page.
    qsizetype last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].y() < f.y && isNoteLine(lines[i]))
            last = i;
    // With no note line above, the index starts below zero and the search ends at once without a
    // target.
    for (qsizetype i = last - 1; i >= 0; --i) {
        const QString& text = lines[i].text();
        // Words of up to three letters are removed before the test, so "1. Ref 2." passes as
        // digits and dots while "1. Amen" does not. A digit is required separately, since a row of
        // dots alone would match the second pattern.
        if (digit.match(text).hasMatch() && digitsAndDots.match(QString(text).remove(shortWord)).hasMatch())
            return i;
    }
    return std::nullopt;
}

// Considers only lines with at most one colon and closer than 2.2 of their own heights: for a
// height of 10 points, less than 22 points away. At equal distance the earlier line wins.
std::optional<qsizetype> nearestWordLine(const QList<SourceLine>& lines, const Fermata& f)
{
    std::optional<qsizetype> best;
    double distance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double d = std::abs(lines[i].y() - f.y);
        if (colons(lines[i]) <= 1 && d < 2.2 * lines[i].height() && d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

} // namespace

// ---- Detectors ---------------------------------------------------------------------------------------------------

BandBars barsIn(const PdfRaster& raster, const SourceLine& line, double top, double bottom)
{
    // Counts the dark pixels of every column between top and bottom, then takes runs of
    // neighbouring columns that are dark in at least 90 % of the rows. The tolerance lets a bar
    // with small breaks still count.
    const Pixels pixels(raster);
    const int r0 = pixels.row(nearestPixel(scale * top));
    const int r1 = pixels.row(nearestPixel(scale * bottom));
    BandBars found;
    const int rows = r1 - r0 + 1;
    // In a band of under four rows, almost any mark would fill a column.
    if (rows < 4)
        return found;
    // Counted row by row, so the bytes are read in their order.
    std::vector<int> darkRows(std::size_t(pixels.width), 0);
    for (int r = r0; r <= r1; ++r)
        for (int c = 0; c < pixels.width; ++c)
            darkRows[std::size_t(c)] += pixels.dark(c, r) ? 1 : 0;
    const double needed = 0.9 * rows;
    int start = -1;
    // Runs one column past the edge so that a bar touching the right side of the page is closed
    // too.
    for (int c = 0; c <= pixels.width; ++c) {
        const bool full = c < pixels.width && darkRows[std::size_t(c)] >= needed;
        if (full && start < 0)
            start = c;
        if (full || start < 0)
            continue;
        const int w = c - start;
        // The middle of the run in points. Columns 100 and 101 end with c at 102 and give (100 +
        // 101) / 4 = 50.25.
        const double x = (start + c - 1) / (2 * scale);
        // One or two columns are a thin bar, three to fourteen a thick one that is listed in both
        // lists. A wider run is taken as a filled area and gives no bar.
        if (w < 3) {
            found.bars.append(x);
        } else if (w <= 14) {
            found.bars.append(x);
            found.thick.append(x);
        }
        start = -1;
    }
    // Goes from right to left so that removing an entry doesn't shift those still to be compared.
    // The left bar of a joined pair is the one kept.
    for (qsizetype i = found.bars.size() - 2; i >= 0; --i)
        if (found.bars[i + 1] - found.bars[i] < joinGap && joined(raster, found.bars[i], found.bars[i + 1], line.y()))
            found.bars.removeAt(i + 1);
    return found;
}

// Follows the two strokes up and then down from y, looking for a horizontal edge that closes them:
// dark halfway between the bars but white five pixels outside each. A rule running on across the
// page is dark outside as well, so it joins nothing. The walk ends where both strokes stop, or
// after 500 rows, which is 250 points.
bool joined(const PdfRaster& raster, double a, double b, double y)
{
    const Pixels pixels(raster);
    // The middle in pixels: halving the sum and multiplying by the scale of 2 cancel out. Bars at
    // 50 and 54 points lie at pixels 100 and 108, with their middle at 104.
    const int m = nearestPixel(a + b);
    const int ca = nearestPixel(scale * a);
    const int cb = nearestPixel(scale * b);
    const int r0 = nearestPixel(scale * y);
    for (const int step : {-1, 1}) {
        for (int r = r0; std::abs(r - r0) < 500; r += step) {
            if (!pixels.stroke(ca, r) && !pixels.stroke(cb, r))
                break;
            if (pixels.dark(m, r) && !pixels.dark(ca - 5, r) && !pixels.dark(cb + 5, r))
                return true;
        }
    }
    return false;
}

// Extends from y both ways while the column or one beside it is dark, so a slightly slanted or
// misplaced stroke is still followed. Rows 100 to 180 give 40 points.
double strokeLength(const PdfRaster& raster, double x, double y)
{
    const Pixels pixels(raster);
    const int c = nearestPixel(scale * x);
    const int r0 = nearestPixel(scale * y);
    int top = r0;
    while (top > 0 && pixels.stroke(c, top - 1))
        --top;
    int bottom = r0;
    while (bottom < pixels.height - 1 && pixels.stroke(c, bottom + 1))
        ++bottom;
    return (bottom - top) / scale;
}

// Separates full bars from half bars by how far each stroke runs beyond the line. Whenever the
// evidence is too weak, the bars are returned unsplit with no half bars.
LineBars bars(const PdfRaster& raster, const SourceLine& line)
{
    const double y = line.y();
    const double h = line.height();
    BandBars band = barsIn(raster, line, y - 1.05 * h, y + 1.05 * h);
    double reference = y;
    // With fewer than three bars at the text itself, the band just above is tried and kept only if
    // it shows more. The reference height moves with it, so that the lengths are measured from
    // inside the band where the bars were seen.
    if (band.bars.size() < 3) {
        BandBars above = barsIn(raster, line, y - 1.5 * h, y - 0.6 * h);
        if (above.bars.size() > band.bars.size()) {
            band = std::move(above);
            reference = y - h;
        }
    }
    const SolfaGlyph* first = firstInked(line);
    if (band.bars.size() < 3 || !first)
        return {band.bars, band.thick, {}};
    std::vector<double> lengths;
    for (const double x : band.bars)
        lengths.push_back(strokeLength(raster, x, reference));
    const double longest = *std::max_element(lengths.begin(), lengths.end());
    // If even the longest stroke is under four line heights, the lengths say too little to tell
    // the two kinds apart.
    if (longest < 4 * h)
        return {band.bars, band.thick, {}};
    LineBars split;
    // For lengths of 80, 80 and 30 the threshold is 40, so the third becomes a half bar.
    for (qsizetype i = 0; i < band.bars.size(); ++i)
        (lengths[std::size_t(i)] >= 0.5 * longest ? split.bars : split.half).append(band.bars[i]);
    const double left = first->x0;
    const double right = lastInked(line)->x1;
    const auto inside = std::count_if(split.bars.begin(), split.bars.end(), [&](double x) { return x > left && x < right; });
    // The split is believed only if a full bar stands strictly between the first and last sign and
    // the half bars exceed such bars by at most two. With three full bars inside, up to five half
    // bars are accepted.
    if (split.half.isEmpty() || inside < 1 || split.half.size() > inside + 2)
        return {band.bars, band.thick, {}};
    // Comparing doubles for equality works here because both lists received the very same value in
    // barsIn.
    for (const double x : band.thick)
        if (split.bars.contains(x))
            split.thick.append(x);
    return split;
}

// Looks in a strip from 30 points to 1 point left of the first sign. It takes the leftmost dark
// pixel of each row and asks whether that outline bulges to the left, as a brace does beside a
// straight bar.
bool braced(const PdfRaster& raster, const SourceLine& line)
{
    const SolfaGlyph* first = firstInked(line);
    if (!first)
        return false;
    const Pixels pixels(raster);
    const double x = first->x0;
    const double y = line.y();
    const double h = line.height();
    const int cL = pixels.column(floorPixel(scale * (x - 30)));
    const int cR = pixels.column(floorPixel(scale * (x - 1)));
    const int rT = pixels.row(nearestPixel(scale * (y - 30 * h)));
    const int rB = pixels.row(nearestPixel(scale * (y + 30 * h)));
    const int rM = nearestPixel(scale * y);
    // The window was clamped to the raster and this row was not, so this catches a line that lies
    // off the page.
    if (rM < rT || rM > rB)
        return false;
    // The leftmost dark column of a row of the window, or -1.
    const auto leftmost = [&](int r) {
        for (int c = cL; c <= cR; ++c)
            if (pixels.dark(c, r))
                return c;
        return -1;
    };
    if (leftmost(rM) < 0)
        return false;
    int top = rM;
    while (top > rT && leftmost(top - 1) >= 0)
        --top;
    int bottom = rM;
    while (bottom < rB && leftmost(bottom + 1) >= 0)
        ++bottom;
    // Rows are pixels and h is in points: with h at 10, the outline must span at least 60 rows, or
    // 30 points.
    if (bottom - top < 6 * h)
        return false;
    std::vector<int> columns;
    for (int r = top; r <= bottom; ++r)
        columns.push_back(leftmost(r));
    // The most frequent column stands for the straight part of the outline. On a tie, the one met
    // first from the top is kept.
    int mode = columns.front();
    qsizetype modeCount = 0;
    for (const int c : columns) {
        const auto count = std::count(columns.begin(), columns.end(), c);
        if (count > modeCount) {
            mode = c;
            modeCount = count;
        }
    }
    std::vector<int> leftOfMode;
    for (const int c : columns)
        if (c < mode && std::find(leftOfMode.begin(), leftOfMode.end(), c) == leftOfMode.end())
            leftOfMode.push_back(c);
    // Three different columns left of the straight part are asked for, so an outline that wavers
    // by a pixel or two isn't taken for a curve.
    return leftOfMode.size() >= 3;
}

// Finds the longest unbroken horizontal run near the label that passes over or under its middle.
// It must measure at least 1.5 times the label's width and at least minLength: a label 20 points
// wide needs 30 points, or 60 pixels. The result holds one span or none.
QList<Span> bracket(const PdfRaster& raster, const SourceLine& line, double minLength)
{
    const SolfaGlyph* first = firstInked(line);
    if (!first)
        return {};
    const SolfaGlyph* last = lastInked(line);
    const Pixels pixels(raster);
    const double need = std::max(1.5 * (last->x1 - first->x0), minLength);
    // The label's middle in pixels, as the sum of the two edges already equals half of it times
    // the scale of 2.
    const double centre = first->x0 + last->x1;
    const double y = line.y();
    const double h = line.height();
    const int r0 = pixels.row(nearestPixel(scale * (y - 1.6 * h)));
    const int r1 = pixels.row(nearestPixel(scale * (y + 1.8 * h)));
    std::optional<std::pair<int, int>> chosen;
    for (int r = r0; r <= r1; ++r) {
        int start = -1;
        for (int c = 0; c <= pixels.width; ++c) {
            const bool isDark = pixels.dark(c, r);
            if (isDark && start < 0)
                start = c;
            if (isDark || start < 0)
                continue;
            const int e = c - 1;
            const int length = e - start + 1;
            // On equal length the later row wins, so the lower edge of a thick rule is the one
            // reported.
            if (length >= scale * need && start <= centre && centre <= e + 1
                && (!chosen || length >= chosen->second - chosen->first + 1))
                chosen = std::pair{start, e};
            start = -1;
        }
    }
    // A positive minLength also sets an upper limit: a run over 40 % of the page width is refused
    // as the bracket of a bare number.
    if (!chosen || (minLength > 0 && chosen->second - chosen->first > 0.4 * pixels.width))
        return {};
    return {Span{chosen->first / scale, chosen->second / scale}};
}

QList<Span> underlines(const PdfRaster& raster, const SourceLine& line)
{
    static const QRegularExpression lowercase = solfaRegex(QStringLiteral("[a-z]"));
    std::vector<double> widths;
    for (const SolfaGlyph& glyph : line.glyphs())
        if (lowercase.match(glyph.ch).hasMatch())
            widths.push_back(glyph.x1 - glyph.x0);
    if (widths.empty())
        return {};
    std::sort(widths.begin(), widths.end());
    // The median width of the lowercase letters serves as the unit, so one odd glyph doesn't shift
    // it. A line without lowercase letters has returned already.
    const double letter = widths[widths.size() / 2];
    const Pixels pixels(raster);
    const double y = line.y();
    const double h = line.height();
    const int r0 = pixels.row(nearestPixel(scale * (y + 0.45 * h)));
    const int r1 = pixels.row(nearestPixel(scale * (y + 1.2 * h)));
    std::vector<Span> candidates;
    for (int r = r0; r <= r1; ++r) {
        // A dark pixel counts only when the one three rows below is white, which leaves the lowest
        // three rows of any shape. Rows too near the bottom of the raster to be checked this way
        // don't count.
        const auto counts = [&](int c) { return r + 3 < pixels.height && pixels.dark(c, r) && !pixels.dark(c, r + 3); };
        int start = -1;
        int end = -1;
        for (int c = 0; c <= pixels.width; ++c) {
            if (c < pixels.width && counts(c)) {
                if (start < 0)
                    start = c;
                end = c;
                continue;
            }
            // A gap of up to 5 pixels inside a rule (a joint, a letter's descender above it) is bridged.
            if (start < 0 || (c < pixels.width && c - end <= 5))
                continue;
            // For letters 5 points wide, the rule must cover at least 25 pixels.
            if (end - start + 1 >= 2.5 * scale * letter)
                candidates.emplace_back(start / scale, end / scale);
            start = -1;
        }
    }
    // The merge below compares each candidate with the last span only, so they must come in order
    // of their left edge.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    QList<Span> spans;
    for (const Span& candidate : candidates) {
        // One rule yields a candidate for several rows. Those starting less than 3 points from the
        // span's start widen it, others that overlap it are dropped, and one beyond its end opens
        // a new span. So 10–40, 11–42 and 20–60 give just 10–42.
        if (!spans.isEmpty() && candidate.first <= spans.last().second && candidate.first - spans.last().first < 3) {
            spans.last() = {std::min(spans.last().first, candidate.first), std::max(spans.last().second, candidate.second)};
        } else if (spans.isEmpty() || candidate.first > spans.last().second) {
            spans.append(candidate);
        }
    }
    return spans;
}

// Measures two things over the boxes of the inked glyphs: the share of dark pixels, and the mean
// length in points of the short horizontal dark runs, which stands for stroke thickness.
LineInk ink(const PdfRaster& raster, const SourceLine& line)
{
    const Pixels pixels(raster);
    const double y = line.y();
    const double h = line.height();
    const int r0 = floorPixel(scale * (y - 0.6 * h));
    const int r1 = ceilPixel(scale * (y + 0.6 * h));
    // Pixels beyond the raster count in the total as white; only the part on the raster is read.
    const int rowFrom = std::max(r0, 0);
    const int rowTo = std::min(r1, pixels.height - 1);
    double total = 0;
    double darkCount = 0;
    double strokeSum = 0;
    int samples = 0;
    for (const SolfaGlyph& glyph : line.glyphs()) {
        if (glyph.isBlank())
            continue;
        const int c0 = floorPixel(scale * glyph.x0);
        const int c1 = ceilPixel(scale * glyph.x1);
        total += std::max(0.0, double(r1) - r0 + 1) * std::max(0.0, double(c1) - c0 + 1);
        const int colFrom = std::max(c0, 0);
        const int colTo = std::min(c1, pixels.width - 1);
        for (int r = rowFrom; r <= rowTo; ++r) {
            // Thickness is sampled only near the middle of the line: 0.6 h is compared here with a
            // distance in pixels, so for h at 10 that is 6 rows either way.
            const bool measured = std::abs(r - scale * y) <= 0.6 * h;
            int run = 0;
            for (int c = colFrom; c <= colTo; ++c) {
                const bool isDark = pixels.dark(c, r);
                if (isDark) {
                    ++darkCount;
                    ++run;
                }
                // A run also ends at the glyph's own right edge. Runs of 8 pixels or more are left
                // out, as they follow a horizontal stroke instead of crossing an upright one. Runs
                // of 3, 3 and 2 average 2.67 pixels, or 1.33 points.
                if ((!isDark || c == c1) && run > 0) {
                    if (measured && run < 8) {
                        strokeSum += run;
                        ++samples;
                    }
                    run = 0;
                }
            }
            // A run cut by the raster's right edge ends at the white beyond it.
            if (run > 0 && measured && run < 8) {
                strokeSum += run;
                ++samples;
            }
        }
    }
    // Without a glyph box or a usable run there is nothing to divide by, so the default
    // measurement is returned.
    if (total == 0 || samples == 0)
        return {};
    return {darkCount / total, strokeSum / samples / scale};
}

// ---- Fermatas ----------------------------------------------------------------------------------------------------

std::vector<Fermata> fermatas(const PdfRaster& raster, const QList<SourceLine>& lines)
{
    // Masks the text, collects the dark shapes that remain, and pairs each arc-like shape with a
    // dot close to its middle.
    if (lines.isEmpty())
        return {};
    const Pixels pixels(raster);
    std::vector<double> heights;
    for (const SourceLine& line : lines)
        heights.push_back(line.height());
    std::sort(heights.begin(), heights.end());
    // The median line height in pixels is the unit for every size test below, so the tests follow
    // the size of the print.
    const double o = scale * heights[heights.size() / 2];

    std::vector<std::uint8_t> marks(std::size_t(pixels.width) * std::size_t(pixels.height), 0);
    std::vector<TextCentre> centres;
    std::vector<Component> textDots;
    for (const SourceLine& line : lines) {
        const bool note = isNoteLine(line);
        const double y = line.y();
        const double h = line.height();
        for (const SolfaGlyph& glyph : line.glyphs()) {
            if (glyph.isBlank())
                continue;
            // Dots outside note lines stay unmasked, since the dot of a fermata may have been
            // typed as text. They are also recorded as small boxes, in case the pixels alone give
            // no separate dot.
            if (note || !isDot(glyph.ch)) {
                const int rTop = pixels.row(floorPixel(scale * (y - 1.05 * h)));
                const int rBottom = pixels.row(ceilPixel(scale * (y + 1.05 * h)));
                const int cLeft = pixels.column(floorPixel(scale * glyph.x0 - 0.15 * o));
                const int cRight = pixels.column(ceilPixel(scale * glyph.x1 + 0.15 * o));
                for (int r = rTop; r <= rBottom; ++r)
                    std::fill_n(marks.begin() + std::ptrdiff_t(std::size_t(r) * std::size_t(pixels.width) + std::size_t(cLeft)),
                        cRight - cLeft + 1, masked);
                // The sum of the edges in points is the glyph's middle in pixels at this scale.
                centres.push_back({glyph.x0 + glyph.x1, scale * y});
            } else {
                const int cx = nearestPixel(glyph.x0 + glyph.x1);
                const int cy = nearestPixel(scale * (y - 0.3 * h));
                textDots.push_back({16, cx - 2, cx + 2, cy - 2, cy + 2});
            }
        }
    }

    const std::vector<Component> components = componentsOf(pixels, marks, 6 * o * o);
    std::vector<Fermata> found;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Component& arc = components[i];
        const int w = arc.width();
        const int hc = arc.height();
        // For o at 20 an arc is 18 to 100 pixels wide, 5 to 32 high and at least 1.4 times as wide
        // as high. Filling over 85 % of its box marks a solid block, not a curve.
        if (w < 0.9 * o || w > 5 * o || hc < 0.25 * o || hc > 1.6 * o || w < 1.4 * hc || arc.n > 0.85 * w * hc)
            continue;
        // A shape whose box holds the middle of a glyph surrounds text, such as a frame, and isn't
        // a fermata.
        const bool holdsText = std::any_of(centres.begin(), centres.end(), [&](const TextCentre& t) {
            return arc.x0 <= t.x && t.x <= arc.x1 && arc.y0 <= t.y && t.y <= arc.y1;
        });
        if (holdsText)
            continue;
        const auto isDotOf = [&](const Component& dot) {
            const double cy = dot.cy();
            return dot.width() <= std::min(o, 0.6 * w) && dot.height() <= 0.8 * o && std::abs(dot.cx() - arc.cx()) <= 0.2 * w
                && cy >= arc.y0 - 0.9 * o && cy <= arc.y1 + 0.9 * o;
        };
        const Component* dot = nullptr;
        // Drawn dots are tried before typed ones, and the first that fits ends the search.
        for (std::size_t j = 0; j < components.size() && !dot; ++j)
            if (j != i && isDotOf(components[j]))
                dot = &components[j];
        for (std::size_t j = 0; j < textDots.size() && !dot; ++j)
            if (isDotOf(textDots[j]))
                dot = &textDots[j];
        if (!dot)
            continue;
        // The sign is inverted when its dot lies above the middle of the arc, as y grows downward.
        // Pixels turn back into points here.
        found.push_back({dot->cy() < arc.cy(), arc.x0 / scale, arc.x1 / scale, (double(arc.y0) + arc.y1) / (2 * scale)});
    }
    return found;
}

// Inserts each fermata into its line of text, blanks the typed dots that belong to one, and
// restores the order from top to bottom.
QList<SourceLine> withFermatas(const QList<SourceLine>& lines, const std::vector<Fermata>& fermatas)
{
    if (fermatas.empty())
        return lines;
    const QString sign = QStringLiteral("𝄐");
    QList<SourceLine> work = lines;
    for (const Fermata& f : fermatas) {
        if (f.inverted) {
            // An inverted sign is dropped when an upright one stands above it with their centres
            // closer than the inverted sign's width, so that the pair is entered once.
            const bool underPlain = std::any_of(fermatas.begin(), fermatas.end(), [&](const Fermata& p) {
                return !p.inverted && p.y < f.y && std::abs((p.x0 + p.x1) - (f.x0 + f.x1)) / 2 < f.x1 - f.x0;
            });
            if (underPlain)
                continue;
        }
        // The search runs on the working list, so a line added for an earlier fermata can receive
        // a later one nearby.
        const std::optional<qsizetype> target = f.inverted ? invertedTarget(work, f) : nearestWordLine(work, f);
        const SolfaGlyph glyph{sign, f.x0, f.x1, std::nullopt};
        if (!target) {
            // A sign without a line gets one of its own at the end of the list, which the final
            // sort moves into place.
            work.append(SourceLine({glyph}, f.y, (f.x1 - f.x0) / 2));
            continue;
        }
        const SourceLine& line = work[*target];
        QList<SolfaGlyph> glyphs = line.glyphs();
        // The sign goes before the first glyph that starts to its right, with a space on each side
        // that has a neighbour so that it doesn't run into a word.
        const auto at = std::find_if(glyphs.begin(), glyphs.end(), [&](const SolfaGlyph& g) { return g.x0 > f.x0; });
        qsizetype i = at - glyphs.begin();
        QList<SolfaGlyph> inserted;
        if (i >= 1)
            inserted.append(spaceGlyph(glyphs[i - 1].x1, f.x0));
        inserted.append(glyph);
        if (i < glyphs.size())
            inserted.append(spaceGlyph(f.x1, glyphs[i].x0));
        for (const SolfaGlyph& g : inserted)
            glyphs.insert(i++, g);
        work[*target] = rebuilt(line, std::move(glyphs));
    }
    // Backwards, because removing a line shifts the ones after it.
    for (qsizetype i = work.size() - 1; i >= 0; --i) {
        const SourceLine& line = work[i];
        if (isNoteLine(line))
            continue;
        QList<SolfaGlyph> glyphs = line.glyphs();
        bool used = false;
        for (SolfaGlyph& g : glyphs) {
            if (!isDot(g.ch))
                continue;
            // The typed dot is already part of the inserted sign and would be read a second time.
            // It is matched within 2 points sideways, and within the line's height plus 12 points
            // vertically.
            const bool served = std::any_of(fermatas.begin(), fermatas.end(), [&](const Fermata& f) {
                return f.x0 - 2 < g.centre() && g.centre() < f.x1 + 2 && std::abs(line.y() - f.y) < line.height() + 12;
            });
            if (served) {
                g = spaceGlyph(g.x0, g.x1);
                used = true;
            }
        }
        if (!used)
            continue;
        // A line that held nothing but such dots is now blank and is removed.
        if (std::all_of(glyphs.begin(), glyphs.end(), [](const SolfaGlyph& g) { return g.isBlank(); }))
            work.removeAt(i);
        else
            work[i] = rebuilt(line, std::move(glyphs));
    }
    std::stable_sort(work.begin(), work.end(), [](const SourceLine& a, const SourceLine& b) { return a.y() < b.y(); });
    return work;
}

// Needs the word after the number: "1ère fois" and "2nd time" match, in either case, while a
// number alone does not.
const QRegularExpression& voltaLabel()
{
    static const QRegularExpression pattern = solfaRegex(
        QStringLiteral("^\\s*\\d\\s*(?:ère|ere|re|ème|eme|e|è|er|nd|st|rd|th)?\\.?\\s*(?:fois|time)\\s*$"), SolfaCase::ignored);
    return pattern;
}

// A single digit from 1 to 4 with an optional dot, so "2." matches and "12" does not. Since such a
// number could mean something else, the page pass asks for a longer bracket over it.
const QRegularExpression& bareVoltaLabel()
{
    static const QRegularExpression pattern = solfaRegex(QStringLiteral("^\\s*[1-4]\\s*\\.?\\s*$"));
    return pattern;
}

// ---- Page pass ---------------------------------------------------------------------------------------------------

PageAnalysis analyzePage(const PdfRaster* raster, const QList<SourceLine>& lines, double yOffset)
{
    static const QRegularExpression letter = solfaRegex(QStringLiteral("\\p{L}"));
    // Without a usable render the lines keep their text and position but get no measured geometry.
    const bool rendered = usable(raster);
    const QList<SourceLine> page = rendered ? withFermatas(lines, fermatas(*raster, lines)) : lines;
    PageAnalysis analysis;
    analysis.lines.reserve(page.size());
    for (const SourceLine& line : page)
        for (const SolfaGlyph& glyph : line.glyphs())
            if (!glyph.isBlank())
                analysis.boxes.push_back({glyph.x0, glyph.x1, line.y() - line.height(), line.y() + 0.6 * line.height()});
    // The boxes stay in the coordinates of this page, while the lines returned are shifted by
    // yOffset.
    for (const SourceLine& line : page) {
        SourceLineGeometry geometry;
        // A line beyond the render (text outside the crop box) has nothing drawn around it that could be read.
        const int row = nearestPixel(scale * line.y());
        if (rendered && row >= 0 && row < raster->height) {
            const QString& text = line.text();
            const bool bare = bareVoltaLabel().match(text).hasMatch();
            const bool volta = bare || voltaLabel().match(text).hasMatch();
            if (isNoteLine(line)) {
                LineBars found = bars(*raster, line);
                geometry.bars = std::move(found.bars);
                geometry.thickBars = std::move(found.thick);
                geometry.halfBars = std::move(found.half);
                geometry.underlines = underlines(*raster, line);
                geometry.braced = braced(*raster, line);
            } else {
                // In lines of words, bars are sought only if there is a letter, and they aren't
                // split into full and half.
                if (letter.match(text).hasMatch())
                    geometry.bars = barsIn(*raster, line, line.y() - 1.05 * line.height(), line.y() + 1.05 * line.height()).bars;
                if (volta)
                    geometry.underlines = bracket(*raster, line, bare ? 6 * line.height() : 0);
            }
        }
        if (rendered) {
            // Runs even for a line beyond the render, because ink limits its own reading to the
            // raster.
            const LineInk measured = ink(*raster, line);
            geometry.ink = measured.ink;
            geometry.stroke = measured.stroke;
        }
        // Bars count as content too, as boxes of zero width.
        for (const double x : geometry.bars)
            analysis.boxes.push_back({x, x, line.y() - line.height(), line.y() + line.height()});
        analysis.lines.append(SourceLine(line.glyphs(), line.y() + yOffset, line.height(), std::move(geometry)));
    }
    return analysis;
}

} // namespace sorel::detail
