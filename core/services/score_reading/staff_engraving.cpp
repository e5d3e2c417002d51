/*
 * Turns page records into systems of staves and drives the later steps, whose results gather in
 * the members of one object until the MusicXML and the header texts are read out of them. The
 * order matters: heads need the staves, stems need the heads, bar lines need the stems, and
 * pitches need events already numbered into measures. Systems are kept in a deque, which leaves
 * them in place as it grows, because later records point at them. The glyph tables and staff
 * geometry here serve those steps.
 */
#include "core/services/score_reading/staff_engraving.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sorel::detail {

namespace {

// SMuFL gives the cross series' whole head (U+E0A7) and half head (U+E0A8) distinct code points: both are read,
// each with its own duration.
constexpr std::pair<int, std::int64_t> headGlyphs[] = {
    {0xE0A0, 3840}, {0xE0A2, 1920}, {0xE0A3, 960}, {0xE0A4, 480},
    {0xE0A7, 1920}, {0xE0A8, 960},  {0xE0A9, 480},
};
// Rests go down to 60 ticks, an eighth of a quarter note, while the heads stop at 480: short rests
// have glyphs of their own, but a shorter note gets its length from flags and beams in `chords`.
constexpr std::pair<int, std::int64_t> restGlyphs[] = {
    {0xE4E2, 3840}, {0xE4E3, 1920}, {0xE4E4, 960}, {0xE4E5, 480}, {0xE4E6, 240}, {0xE4E7, 120}, {0xE4E8, 60},
};

template <size_t N>
std::optional<std::int64_t> ticksIn(const std::pair<int, std::int64_t> (&table)[N], int unicode)
{
    for (const auto& [code, ticks] : table)
        if (code == unicode)
            return ticks;
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> headTicks(int unicode) { return ticksIn(headGlyphs, unicode); }

std::optional<std::int64_t> restTicks(int unicode) { return ticksIn(restGlyphs, unicode); }

// With the bottom line at 100 and the top at 120 a space is 5, so y = 107.5 gives 3, the second
// space, and y = 97.5 gives -1, just below the staff.
int Staff::pos(double y) const { return int(std::round((y - bottom) / (space() / 2))); }

double System::x0() const
{
    double x = staves.front().left;
    for (const Staff& staff : staves)
        x = std::min(x, staff.left);
    return x;
}

double System::x1() const
{
    double x = staves.front().right;
    for (const Staff& staff : staves)
        x = std::max(x, staff.right);
    return x;
}

double Event::center() const
{
    // A rest already keeps its glyph's centre in x; returning here also keeps the division below
    // from a zero count.
    if (heads.empty())
        return x;
    double sum = 0;
    for (const Head* head : heads)
        sum += (head->glyph->left + head->glyph->right) / 2;
    return sum / double(heads.size());
}

Engraving::Engraving(std::vector<Page> pages, Lookup lookup) : pages(std::move(pages)), lookup_(lookup) {}

StaffPdfScore Engraving::build()
{
    if (built_)
        throw std::logic_error("an engraving is built once");
    built_ = true;
    for (const Page& page : pages)
        for (System& system : pageSystems(page))
            systems.push_back(std::move(system));
    if (systems.empty())
        throw NotEngraved{};
    int staffCount = 0;
    for (const System& system : systems)
        staffCount = std::max(staffCount, int(system.staves.size()));
    readSignature();
    std::vector<const Stem*> allStems;
    for (const Page& page : pages) {
        placeHeads(page);
        const std::vector<const Stem*> found = stems(page);
        allStems.insert(allStems.end(), found.begin(), found.end());
    }
    // Starts only after the loop above has ended, because `allStems` must hold the stems of the
    // last page too.
    for (const Page& page : pages)
        barlines(page, allStems);
    chords(allStems);
    voices();
    measures();
    pitchHeads();
    curves();
    marks();
    lyricsAndText();

    StaffPdfScore score;
    tempo = headerTempo();
    score.xml = xml(staffCount);
    score.title = title();
    score.subtitle = subtitle();
    score.composer = composer();
    score.lyricist = lyricist();
    QStringList lines;
    for (const TextRow& row : textRows)
        lines << rowText(row);
    score.text = lines.join(u'\n');
    score.brace = std::any_of(pages.begin(), pages.end(), [](const Page& page) {
        return std::any_of(page.chars.begin(), page.chars.end(), [](const Char& c) { return c.unicode == 0xE000; });
    });
    return score;
}

std::optional<StaffRef> Engraving::staffOf(const Page* page, double x, double y) const
{
    std::optional<StaffRef> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const System& system : systems) {
        if (system.page() != page)
            continue;
        for (size_t i = 0; i < system.staves.size(); ++i) {
            const Staff& staff = system.staves[i];
            const double space = staff.space();
            if (x < staff.left - 3 * space || x > staff.right + 2 * space)
                continue;
            // Zero between the outer lines. With a space of 5, a point 39 above the top line is
            // within reach and one 40 above is not.
            const double distance = y > staff.top ? y - staff.top : y < staff.bottom ? staff.bottom - y : 0;
            if (distance < bestDistance && distance < 8 * space) {
                bestDistance = distance;
                best = StaffRef{&system, int(i)};
            }
        }
    }
    return best;
}

} // namespace sorel::detail
