// The first two steps of the engraving analysis: five-line staves among a page's horizontal lines, grouped into
// systems, then the key and time signature at the start of the first system.
#include "core/services/score_reading/staff_engraving.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace sorel::detail {

namespace {

// Limits the extent of a line's box across its direction, not its stroke thickness, which the
// callers test separately.
constexpr double thinLine = 0.3;
constexpr int firstMusicGlyph = 0xE000;
constexpr int lastMusicGlyph = 0xF8FF;
constexpr int brace = 0xE000;
constexpr int reversedBrace = 0xE001;
constexpr int timeDigitZero = 0xE080;
constexpr int commonTime = 0xE08A;
constexpr int cutTime = 0xE08B;
constexpr int flat = 0xE260;
constexpr int sharp = 0xE262;

bool horizontal(const Line& line)
{
    const double height = line.y1 - line.y0;
    // The second test drops specks that are at least as high as they are long.
    return height < thinLine && height < line.x1 - line.x0;
}

bool vertical(const Line& line)
{
    const double width = line.x1 - line.x0;
    return width < thinLine && width < line.y1 - line.y0;
}

// A stretch of staff line at one height, pieces with small gaps joined.
struct Run {
    double y = 0;
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
};

// Joins the short horizontal pieces of a page into long runs: sorted by height, cut into rows,
// then merged along x within a row. The runs come back highest first, which `stavesOf` relies on.
std::vector<Run> runsOf(const Page& page)
{
    std::vector<const Line*> candidates;
    for (const Line& line : page.lines)
        if (horizontal(line) && line.x1 - line.x0 > 3 && line.thickness < 2)
            candidates.push_back(&line);
    const auto mid = [](const Line* line) { return (line->y0 + line->y1) / 2; };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Line* a, const Line* b) { return mid(a) < mid(b); });
    std::vector<Run> runs;
    // Sorted by height, the rows are consecutive stretches, and each row is joined along x once: a page of
    // thousands of short strokes costs a sort, not a comparison of every pair.
    for (size_t first = 0; first < candidates.size();) {
        const double rowY = mid(candidates[first]);
        size_t last = first;
        // Measured from the lowest line of the row, not from the neighbour, so a row cannot drift:
        // of the heights 100.0, 100.2 and 100.3 the third starts a new row. The first line always
        // fits its own row, so the outer loop moves on.
        while (last < candidates.size() && mid(candidates[last]) - rowY < 0.25)
            ++last;
        std::vector<const Line*> row(candidates.begin() + std::ptrdiff_t(first), candidates.begin() + std::ptrdiff_t(last));
        std::stable_sort(row.begin(), row.end(), [](const Line* a, const Line* b) { return a->x0 < b->x0; });
        Run run{rowY, row.front()->x0, row.front()->x1};
        const auto keep = [&runs](const Run& r) {
            // Applied after the joining, so a staff line drawn in short pieces survives while an
            // isolated short stroke is dropped.
            if (r.length() >= 30)
                runs.push_back(r);
        };
        for (size_t i = 1; i < row.size(); ++i) {
            // A gap of up to 4 points is bridged: a run that ends at 100 takes in a piece from 103
            // to 140 and then ends at 140.
            if (row[i]->x0 > run.end + 4) {
                keep(run);
                run = Run{rowY, row[i]->x0, row[i]->x1};
            }
            // The maximum is needed because a piece may lie wholly inside the run and must not
            // shorten it.
            run.end = std::max(run.end, row[i]->x1);
        }
        keep(run);
        first = last;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.y > b.y; });
    return runs;
}

bool overlapping(const Run& a, const Run& b)
{
    // Negative when the runs lie side by side. The shared stretch must exceed 60 percent of the
    // shorter run.
    const double overlap = std::min(a.end, b.end) - std::max(a.start, b.start);
    return overlap > 0.6 * std::min(a.length(), b.length());
}

// Tries each free run as a top line and a lower one as the second line; their gap then fixes where
// the other three must lie. Five runs make a staff and are used up together.
std::vector<Staff> stavesOf(const Page& page)
{
    const std::vector<Run> runs = runsOf(page);
    std::vector<bool> used(runs.size(), false);
    std::vector<Staff> staves;
    for (size_t b = 0; b < runs.size(); ++b) {
        if (used[b])
            continue;
        for (size_t j = b + 1; j < runs.size(); ++j) {
            if (used[j])
                continue;
            const double gap = runs[b].y - runs[j].y;
            // Runs come highest first, so every later run is farther still: none can be a second line.
            if (gap > 20)
                break;
            if (!overlapping(runs[b], runs[j]))
                continue;
            // An overlapping run less than 2 points below ends the search with this run as a top
            // line; the runs below still get their own turn.
            if (gap < 2)
                break;
            std::vector<size_t> members{b, j};
            for (int k = 2; k <= 4; ++k) {
                // With the top line at 700 and a gap of 5 the next lines are expected at 690, 685
                // and 680, each within 0.75 points.
                const double expected = runs[b].y - k * gap;
                std::optional<size_t> found;
                // The runs descend, so the search can stop once it is below the tolerated height.
                for (size_t i = j + 1; i < runs.size() && runs[i].y > expected - 0.15 * gap; ++i)
                    if (!used[i] && std::abs(runs[i].y - expected) < 0.15 * gap && overlapping(runs[b], runs[i])) {
                        found = i;
                        break;
                    }
                if (!found)
                    break;
                members.push_back(*found);
            }
            // Nothing has been marked as used yet, so an incomplete set leaves its runs free and
            // the next candidate for the second line is tried with its own gap.
            if (members.size() < 5)
                continue;
            Staff staff{&page, runs[b].y, runs[members.back()].y, std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
            // The staff reaches from the leftmost start to the rightmost end of its five lines,
            // which need not be equally long.
            for (size_t member : members) {
                used[member] = true;
                staff.left = std::min(staff.left, runs[member].start);
                staff.right = std::max(staff.right, runs[member].end);
            }
            staves.push_back(staff);
            break;
        }
    }
    std::stable_sort(staves.begin(), staves.end(), [](const Staff& a, const Staff& b) { return a.top > b.top; });
    return staves;
}

// The union-find forest of the staves joined into one system.
class Classes {
public:
    explicit Classes(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), size_t(0)); }

    size_t find(size_t i)
    {
        size_t root = i;
        while (parent_[root] != root)
            root = parent_[root];
        // A second walk points the members on the way straight at the root, which shortens later
        // searches; `exchange` returns the old parent as the next stop.
        while (parent_[i] != root)
            i = std::exchange(parent_[i], root);
        return root;
    }

    void join(const std::vector<size_t>& members)
    {
        // One staff has nothing to be joined to, and an empty list has no front.
        if (members.size() < 2)
            return;
        const size_t root = find(members.front());
        // The root found above stays a root throughout the loop; a member already in its class
        // just sets the root as its own parent again.
        for (size_t i = 1; i < members.size(); ++i)
            parent_[find(members[i])] = root;
    }

private:
    std::vector<size_t> parent_;
};

bool isMusicGlyph(int unicode) { return unicode >= firstMusicGlyph && unicode <= lastMusicGlyph; }

double centre(const Char& c) { return (c.left + c.right) / 2; }

// The digits of a time signature's numerator or denominator, read left to right.
std::optional<int> number(std::vector<const Char*> digits)
{
    // Expects glyphs from the digit range alone; `readSignature` deals with the common and cut
    // time signs before it calls this. Digits 1 and 2 give 12, and an empty list gives none
    // because the conversion of an empty text fails.
    std::stable_sort(digits.begin(), digits.end(), [](const Char* a, const Char* b) { return a->left < b->left; });
    QString text;
    for (const Char* digit : digits)
        text += QChar(u'0' + (digit->unicode - timeDigitZero));
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Finds the staves, then joins those that a vertical line crosses or a brace spans. Each resulting
// class becomes one system, and a staff joined to no other is a system by itself.
std::vector<System> pageSystems(const Page& page)
{
    const std::vector<Staff> staves = stavesOf(page);
    if (staves.empty())
        return {};
    Classes classes(staves.size());
    for (const Line& line : page.lines) {
        if (!vertical(line) || line.thickness > 3)
            continue;
        const double x = (line.x0 + line.x1) / 2;
        std::vector<size_t> crossed;
        for (size_t i = 0; i < staves.size(); ++i) {
            const Staff& staff = staves[i];
            // The line must cover the staff from one space below its top line to one space above
            // its bottom line. For a staff from 680 to 700 it has to reach down to 695 and up to
            // 685 at least. A stem or bar line within one staff yields a single member, which
            // `join` ignores.
            if (staff.left - 2 <= x && x <= staff.right + 2 && line.y0 <= staff.top - staff.space()
                && line.y1 >= staff.bottom + staff.space())
                crossed.push_back(i);
        }
        classes.join(crossed);
    }
    for (const Char& c : page.chars) {
        if (c.unicode != brace && c.unicode != reversedBrace)
            continue;
        std::vector<size_t> spanned;
        // Touching the height of a staff is enough, so the staves between the two ends of a brace
        // are joined as well.
        for (size_t i = 0; i < staves.size(); ++i)
            if (c.bottom <= staves[i].top && c.top >= staves[i].bottom)
                spanned.push_back(i);
        classes.join(spanned);
    }
    std::vector<System> systems;
    // Indexed by the root of a class; the number of staves stands for "no system yet", as a system
    // index cannot reach it.
    std::vector<size_t> systemOfRoot(staves.size(), staves.size());
    for (size_t i = 0; i < staves.size(); ++i) {
        // A reference, so that the index set below is remembered for the other staves of the
        // class. Staves arrive from the top down, which makes the front one of a system its top
        // staff.
        size_t& index = systemOfRoot[classes.find(i)];
        if (index == staves.size()) {
            index = systems.size();
            systems.emplace_back();
        }
        systems[index].staves.push_back(staves[i]);
    }
    std::stable_sort(systems.begin(), systems.end(),
                     [](const System& a, const System& b) { return a.staves.front().top > b.staves.front().top; });
    return systems;
}

// Reads the key and time from the glyphs before the first head or rest of the first system, so
// `systems` must not be empty. What cannot be read leaves `beats` and `beatType` as they were.
void Engraving::readSignature()
{
    const System& system = systems.front();
    const Page* page = system.page();
    const Staff& top = system.staves.front();
    const double space = top.space();

    std::vector<std::pair<const Char*, int>> glyphs; // with the index of their staff in the system
    for (const Char& c : page->chars) {
        if (!isMusicGlyph(c.unicode))
            continue;
        const std::optional<StaffRef> staff = staffOf(page, centre(c), c.originY);
        if (staff && staff->system == &system)
            glyphs.emplace_back(&c, staff->staff);
    }
    // Stays infinite in a system without heads and rests, and then no glyph is excluded for lying
    // too far right.
    double musicStart = std::numeric_limits<double>::infinity();
    for (const auto& [c, staff] : glyphs)
        if (headTicks(c->unicode) || restTicks(c->unicode))
            musicStart = std::min(musicStart, c->left);
    std::vector<std::pair<const Char*, int>> timeGlyphs;
    // The key signature ends where the leftmost time glyph starts or, without one, at the first
    // head or rest.
    double signatureEnd = musicStart;
    for (const auto& glyph : glyphs)
        if (glyph.first->unicode >= timeDigitZero && glyph.first->unicode <= cutTime && glyph.first->left < musicStart) {
            timeGlyphs.push_back(glyph);
            signatureEnd = std::min(signatureEnd, glyph.first->left);
        }

    int sharps = 0;
    int flats = 0;
    for (const auto& [c, staff] : glyphs) {
        // The top staff alone is counted, since the other staves repeat the signature. The right
        // edge may pass the end by half a point.
        if ((c->unicode != sharp && c->unicode != flat) || c->right > signatureEnd + 0.5 || staff != 0)
            continue;
        const double y = c->originY;
        // Zero between the outer lines, otherwise the distance to the nearer one; accidentals may
        // stand less than two spaces outside the staff.
        const double distance = y > top.top ? y - top.top : y < top.bottom ? top.bottom - y : 0;
        if (distance >= 2 * space)
            continue;
        (c->unicode == sharp ? sharps : flats) += 1;
    }
    // Positive for sharps and negative for flats, as `keyAlter` expects: three flats give -3.
    fifths = sharps - flats;

    std::vector<const Char*> onTop;
    for (const auto& [c, staff] : timeGlyphs)
        if (staff == 0)
            onTop.push_back(c);
    if (onTop.empty())
        return;
    const auto has = [&onTop](int unicode) {
        return std::any_of(onTop.begin(), onTop.end(), [unicode](const Char* c) { return c->unicode == unicode; });
    };
    if (has(commonTime)) {
        beats = 4;
        beatType = 4;
        return;
    }
    if (has(cutTime)) {
        beats = 2;
        beatType = 2;
        return;
    }
    // The height of the middle line. As y grows upward, digits with their origin above it form the
    // numerator; one exactly on it counts as part of the denominator.
    const double middle = top.bottom + 2 * space;
    std::vector<const Char*> upper;
    std::vector<const Char*> lower;
    for (const Char* c : onTop)
        (c->originY > middle ? upper : lower).push_back(c);
    const std::optional<int> numerator = number(std::move(upper));
    const std::optional<int> denominator = number(std::move(lower));
    if (!numerator || !denominator || *numerator <= 0)
        return;
    // Both values are set together or not at all, so a denominator such as 3 leaves the earlier
    // time signature whole.
    if (*denominator == 1 || *denominator == 2 || *denominator == 4 || *denominator == 8 || *denominator == 16) {
        beats = *numerator;
        beatType = *denominator;
    }
}

} // namespace sorel::detail
