// Heads, stems, bar lines, chords, rests, voices and measures of drawn staff scores: each case states what a
// measure shows and the events the analysis makes of it, and every case is read again with plain scans in place
// of the windowed lookups, which must give the same events.
#include "core/services/score_reading/staff_notes.h"

#include "tests/core/scores/staff_pdf/staff_pdf_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorel {
namespace {

namespace smufl = testing::smufl;
using testing::StaffBar;
using testing::StaffNote;
using testing::StaffScore;

using Measure = std::vector<std::vector<StaffNote>>; // by staff

// "m<measure> s<staff> v<voice> @<onset> <duration> <heads or r>", sorted.
std::vector<std::string> summary(const detail::Engraving& engraving)
{
    std::vector<std::string> lines;
    for (const detail::Event& e : engraving.events)
        lines.push_back("m" + std::to_string(e.measure) + " s" + std::to_string(e.staff) + " v"
                        + std::to_string(e.voice) + " @" + std::to_string(e.onset) + " " + std::to_string(e.duration)
                        + " " + (e.rest ? std::string("r") : "h" + std::to_string(e.heads.size())));
    // The sort is on text, not on numbers: "@1440" comes before "@480", as in the pickup case, so
    // expected lists must be written in that order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Positions count half spaces upwards from the bottom line: 0 is that line, 4 the middle one and 8
// the top one. A stem of 1 points up and one of -1 down.
StaffNote up(int position, int glyph = smufl::black) { return {.glyph = glyph, .position = position, .stem = 1}; }
StaffNote down(int position, int glyph = smufl::black) { return {.glyph = glyph, .position = position, .stem = -1}; }
StaffNote rest(int glyph, int position = 4) { return {.glyph = glyph, .position = position}; }
StaffNote at(StaffNote note, double fraction)
{
    note.at = fraction;
    return note;
}

struct Case {
    const char* name;
    StaffScore score;
    std::vector<std::string> events;
};

// Lengths are in ticks, 480 to a quarter. An onset adds up the durations before it in the same
// measure, staff and voice: after a dotted quarter of 720 the next note is at 720.
std::vector<Case> cases()
{
    StaffNote chord = up(2);
    chord.chord = {4, 6};
    // Positions 4 and 5 touch, so the two heads can't share a side of the stem; they must still
    // come out as one event.
    StaffNote second = up(4);
    second.chord = {5};
    StaffNote doubled = up(4);
    doubled.chord = {4};
    StaffNote eighth = up(4);
    eighth.flags = 1;
    StaffNote sixteenthFlag = down(7);
    sixteenthFlag.flags = 2;
    // `beams` joins a note to the one after it: the four-sixteenths case sets it on three notes
    // and leaves the last one plain, yet all four last 480 / 4 = 120.
    StaffNote beamed = up(3);
    beamed.beams = 2;
    // A half head keeps its 960 ticks under a beam, where a black head would be halved to 240.
    StaffNote beamedHalf = up(3, smufl::half);
    beamedHalf.beams = 1;
    StaffNote triple = down(6);
    triple.beams = 3;
    // Five halvings of 480 would give 15, but the count stops at four: 480 / 16 = 30.
    StaffNote fiveBeams = up(3);
    fiveBeams.beams = 5;
    StaffNote dotted = up(3);
    dotted.dots = 1;
    StaffNote doubleDotted = up(5, smufl::half);
    doubleDotted.dots = 2;
    StaffNote dottedRest = rest(0xE4E6);
    dottedRest.dots = 1;
    // Two dots lengthen the half note above to 960 + 480 + 240 = 1680, but a rest takes one dot at
    // most: 240 + 120 = 360, not 420.
    StaffNote twiceDottedRest = rest(0xE4E6);
    twiceDottedRest.dots = 2;
    // With no stem to join them, the two heads make one event because they stand one above the
    // other; whole notes set side by side make two.
    StaffNote wholeThird{.glyph = smufl::whole, .position = 2, .chord = {4}};

    // Some cases come in pairs. A whole rest alone in 3/4 fills the measure, 3 * 480 = 1440, but
    // beside a note it keeps 1920. Opposed stems at two places of a staff make two voices; at one
    // place they don't, and the two notes at 0.2 follow each other at 0 and 480. A head at
    // position 26 and a rest at 30 are too high to belong to the staff and give no event.
    return {
        {"a chord of three heads on one stem", {.measures = {Measure{{chord}}}}, {"m0 s0 v0 @0 480 h3"}},
        {"a second on both sides of the stem", {.measures = {Measure{{second}}}}, {"m0 s0 v0 @0 480 h2"}},
        {"one head drawn twice", {.measures = {Measure{{doubled}}}}, {"m0 s0 v0 @0 480 h1"}},
        {"an eighth with a flag, a sixteenth with two", {.measures = {Measure{{eighth, sixteenthFlag}}}},
         {"m0 s0 v0 @0 240 h1", "m0 s0 v0 @240 120 h1"}},
        {"four sixteenths under two beams",
         {.measures = {Measure{{beamed, beamed, beamed, up(4)}}}},
         {"m0 s0 v0 @0 120 h1", "m0 s0 v0 @120 120 h1", "m0 s0 v0 @240 120 h1", "m0 s0 v0 @360 120 h1"}},
        {"two thirty-seconds under three beams", {.measures = {Measure{{triple, down(6)}}}},
         {"m0 s0 v0 @0 60 h1", "m0 s0 v0 @60 60 h1"}},
        {"five beams: halved four times", {.measures = {Measure{{fiveBeams, up(3)}}}},
         {"m0 s0 v0 @0 30 h1", "m0 s0 v0 @30 30 h1"}},
        {"beamed half heads keep their length", {.measures = {Measure{{beamedHalf, up(4, smufl::half)}}}},
         {"m0 s0 v0 @0 960 h1", "m0 s0 v0 @960 960 h1"}},
        {"a dotted quarter and a double-dotted half", {.measures = {Measure{{dotted, doubleDotted}}}},
         {"m0 s0 v0 @0 720 h1", "m0 s0 v0 @720 1680 h1"}},
        {"rests of each value",
         {.measures = {Measure{{rest(0xE4E2), rest(0xE4E3, 6), rest(0xE4E4), rest(0xE4E5), rest(0xE4E6),
                                rest(0xE4E7), rest(0xE4E8)}}}},
         {"m0 s0 v0 @0 3840 r", "m0 s0 v0 @3840 1920 r", "m0 s0 v0 @5760 960 r", "m0 s0 v0 @6720 480 r",
          "m0 s0 v0 @7200 240 r", "m0 s0 v0 @7440 120 r", "m0 s0 v0 @7560 60 r"}},
        {"dotted eighth rests, one dot at most", {.measures = {Measure{{dottedRest, twiceDottedRest}}}},
         {"m0 s0 v0 @0 360 r", "m0 s0 v0 @360 360 r"}},
        {"a whole-measure rest in 3/4, a whole rest beside a note keeps its length",
         {.time = QStringLiteral("3/4"), .measures = {Measure{{rest(0xE4E3, 6)}}, Measure{{rest(0xE4E3, 6), up(4)}}}},
         {"m0 s0 v0 @0 1440 r", "m1 s0 v0 @0 1920 r", "m1 s0 v0 @1920 480 h1"}},
        {"a whole note and a third above it, stemless", {.measures = {Measure{{wholeThird}}}}, {"m0 s0 v0 @0 1920 h2"}},
        {"two whole notes side by side, 1.26 spaces apart",
         {.measures = {Measure{{at({.glyph = smufl::whole, .position = 2}, 0.2),
                                at({.glyph = smufl::whole, .position = 3}, 0.24)}}}},
         {"m0 s0 v0 @0 1920 h1", "m0 s0 v0 @1920 1920 h1"}},
        {"crosses", {.measures = {Measure{{{.glyph = smufl::crossWhole}, {.glyph = smufl::crossHalf}}}}},
         {"m0 s0 v0 @0 1920 h1", "m0 s0 v0 @1920 960 h1"}},
        {"two voices on one staff",
         {.measures = {Measure{{at(up(7), 0.2), at(down(2), 0.2), at(up(8), 0.6), at(down(1), 0.6)}}}},
         {"m0 s0 v0 @0 480 h1", "m0 s0 v0 @480 480 h1", "m0 s0 v1 @0 480 h1", "m0 s0 v1 @480 480 h1"}},
        {"a single pair of stems is one voice",
         {.measures = {Measure{{at(up(7), 0.2), at(down(2), 0.2), at(up(8), 0.6)}}}},
         {"m0 s0 v0 @0 480 h1", "m0 s0 v0 @480 480 h1", "m0 s0 v0 @960 480 h1"}},
        {"down stems on a lower staff are its one voice",
         {.staves = 2, .measures = {Measure{{up(4), up(5)}, {down(6), down(7)}}}},
         {"m0 s0 v0 @0 480 h1", "m0 s0 v0 @480 480 h1", "m0 s1 v0 @0 480 h1", "m0 s1 v0 @480 480 h1"}},
        {"a pickup then a full measure",
         {.measures = {Measure{{up(4)}}, Measure{{up(4), up(5), up(6), up(5)}}}, .lastBar = StaffBar::thinThick},
         {"m0 s0 v0 @0 480 h1", "m1 s0 v0 @0 480 h1", "m1 s0 v0 @1440 480 h1", "m1 s0 v0 @480 480 h1",
          "m1 s0 v0 @960 480 h1"}},
        {"heads and rests far above the staff",
         {.measures = {Measure{{up(4), {.glyph = smufl::black, .position = 26}, rest(0xE4E5, 30)}}}},
         {"m0 s0 v0 @0 480 h1"}},
        {"a bar line through the top staff alone cuts no measure",
         {.staves = 2, .measures = {Measure{{up(4), up(5)}, {up(4), up(5)}}}, .topStaffBar = 0.5},
         {"m0 s0 v0 @0 480 h1", "m0 s0 v0 @480 480 h1", "m0 s1 v0 @0 480 h1", "m0 s1 v0 @480 480 h1"}},
    };
}

// The first check pins the events, the second compares the two lookups. If the first fails alone,
// both lookups share the mistake; if the second fails alone, the plain scans differ from the
// expected events.
TEST(StaffNotes, EventsOfDrawnMeasures)
{
    for (const Case& c : cases()) {
        const std::vector<detail::Page> pages = testing::drawnPages(c.score);
        const auto windowed = testing::built(pages);
        EXPECT_EQ(summary(*windowed), c.events) << c.name;
        const auto plain = testing::built(pages, detail::Lookup::plain);
        EXPECT_EQ(summary(*plain), summary(*windowed)) << c.name << ": plain scans";
    }
}

TEST(StaffNotes, WindowsFindWhatPlainScansFind)
{
    const std::vector<detail::Page> pages = testing::drawnPages(testing::choirAndPiano());
    // `drawnPages` returns an empty list when it can't write the file; stopping here tells that
    // apart from an analysis that finds nothing.
    ASSERT_EQ(pages.size(), 12u);
    const auto windowed = testing::built(pages);
    const auto plain = testing::built(pages, detail::Lookup::plain);
    // Per staff of the 96 measures: 5 or 3 events, the whole chord of the lower piano staff in each voice.
    EXPECT_EQ(windowed->measureCount, 96);
    EXPECT_EQ(windowed->events.size(), size_t(96 * (4 * 5 + 3 + 1)));
    for (const auto& [measure, ticks] : windowed->measureTicks)
        EXPECT_EQ(ticks, 1920) << "measure " << measure;
    // Measures are numbered from 0, so 95 is the last of the 96.
    EXPECT_EQ(windowed->heavyBarMeasures, std::set<std::int64_t>{95});
    EXPECT_EQ(summary(*plain), summary(*windowed));
    EXPECT_EQ(plain->heavyBarMeasures, windowed->heavyBarMeasures);
    EXPECT_EQ(plain->measureTicks, windowed->measureTicks);
}

// The two accepted lines are 24 long, about 3.4 spaces, and start at the centre of the head, 686.
// The refused ones fail on length (0, 7 or 98), on thickness (1.6), or by starting at 693, a space
// above that centre.
TEST(StaffNotes, StemCandidatesByLength)
{
    // A black head (left 100, right 108) on the middle line of a staff of space 7, and one line at its right edge.
    struct Case {
        const char* name;
        detail::Line line;
        std::optional<bool> up; // no stem when absent
    };
    const Case cases[] = {
        {"a dot drawn as a line of no length", {108, 108, 686, 686, 1}, std::nullopt},
        {"a line of one space", {108, 108, 686, 693, 0.8}, std::nullopt},
        {"a stem up", {108, 108, 686, 710, 0.8}, true},
        {"a stem down", {108, 108, 662, 686, 0.8}, false},
        {"a line of 14 spaces", {108, 108, 686, 784, 0.8}, std::nullopt},
        {"a stem 1.6 thick", {108, 108, 686, 710, 1.6}, std::nullopt},
        {"a stem short of its head by a space", {108, 108, 693, 717, 0.8}, std::nullopt},
    };
    for (const Case& c : cases) {
        detail::Page page;
        for (int line = 0; line < 5; ++line)
            page.lines.push_back({50, 500, 700.0 - 7 * line, 700.0 - 7 * line, 0.8});
        page.lines.push_back(c.line);
        page.chars.push_back({0, smufl::black, 100, 108, 682.5, 689.5, 100, 686, false});
        const auto engraving = testing::built({page});
        ASSERT_EQ(engraving->heads.size(), 1u) << c.name;
        const detail::Head& head = engraving->heads.front();
        ASSERT_EQ(head.stems.size(), c.up ? 1u : 0u) << c.name;
        // `c.up` asks whether a stem is expected at all and `*c.up` is its direction, so the check
        // also runs for the stem down, where the value is false.
        if (c.up)
            EXPECT_EQ(head.stems.front()->up, *c.up) << c.name;
        ASSERT_EQ(engraving->events.size(), 1u) << c.name;
        EXPECT_EQ(engraving->events.front().duration, 480) << c.name;
    }

    // A line from one head to another, reaching neither beyond: a down stem of both.
    detail::Page page;
    for (int line = 0; line < 5; ++line)
        page.lines.push_back({50, 500, 700.0 - 7 * line, 700.0 - 7 * line, 0.8});
    // Runs for 3 spaces along the right edge of both heads, which are centred on its two ends;
    // this shared line is what puts them in one event.
    page.lines.push_back({108, 108, 672, 693, 0.8});
    page.chars.push_back({0, smufl::black, 100, 108, 689.5, 696.5, 100, 693, false});
    page.chars.push_back({1, smufl::black, 100, 108, 668.5, 675.5, 100, 672, false});
    const auto engraving = testing::built({page});
    ASSERT_EQ(engraving->events.size(), 1u);
    EXPECT_EQ(engraving->events.front().heads.size(), 2u);
    EXPECT_EQ(engraving->events.front().voice, 0) << "one voice on the staff";
    ASSERT_EQ(engraving->heads.front().stems.size(), 1u);
    EXPECT_FALSE(engraving->heads.front().stems.front()->up);
}

// A staff of space 7 from 672 to 700, x 50 to 500, with the given lines and glyphs.
detail::Page staffPage(std::vector<detail::Line> lines, std::vector<detail::Char> chars)
{
    detail::Page page;
    for (int line = 0; line < 5; ++line)
        page.lines.push_back({50, 500, 700.0 - 7 * line, 700.0 - 7 * line, 0.8});
    // The staff lines come first and the given lines after them, while `chars` becomes the whole
    // list of characters. `glyphAt` gives index 0 each time, so the tests here put one glyph on a
    // page.
    page.lines.insert(page.lines.end(), lines.begin(), lines.end());
    page.chars = std::move(chars);
    return page;
}

detail::Char glyphAt(int code, double x, double y) { return {0, code, x, x + 8, y - 3.5, y + 3.5, x, y, false}; }

// A hint of -1 means undecided, 0 the upper voice and 1 the lower. The undecided height depends on
// the glyph: 686 for 0xE4E5 but 693, a space higher, for 0xE4E3, so at 693 the first is already
// upper.
TEST(StaffNotes, RestVoiceHintsFromTheirHeight)
{
    const std::pair<detail::Char, int> cases[] = {
        {glyphAt(0xE4E5, 100, 686), -1}, {glyphAt(0xE4E5, 100, 700), 0}, {glyphAt(0xE4E5, 100, 672), 1},
        {glyphAt(0xE4E5, 100, 693), 0},  {glyphAt(0xE4E5, 100, 679), 1}, {glyphAt(0xE4E3, 100, 693), -1},
        {glyphAt(0xE4E3, 100, 696.5), 0}, {glyphAt(0xE4E3, 100, 682.5), 1},
    };
    for (const auto& [rest, hint] : cases) {
        // Runs the steps by hand instead of calling `build`, which would go on to settle the
        // voices; the hint has to be read straight after `chords`.
        detail::Engraving engraving({staffPage({}, {rest})});
        // The systems are found on the engraving's own page, since they point to the page they
        // were found on.
        for (detail::System& system : detail::pageSystems(engraving.pages.front()))
            engraving.systems.push_back(std::move(system));
        engraving.chords({});
        ASSERT_EQ(engraving.events.size(), 1u) << rest.originY;
        EXPECT_EQ(engraving.events.front().voice, hint) << std::hex << rest.unicode << " at " << rest.originY;
    }
}

// The whole note stands at 400, right of the line at 300. A line that counts as a bar closes an
// empty measure and puts the note in a second one; otherwise there is one measure. With a space of
// 7, 1.2 spaces are 8.4, so a thickness of 9 is refused although the line runs past both ends of
// the staff.
TEST(StaffNotes, BarLinesSpanTheirStaff)
{
    const detail::Char head = glyphAt(smufl::whole, 400, 686);
    const std::pair<detail::Line, std::int64_t> cases[] = {
        {{300, 300, 672.3, 699.7, 1}, 2}, // within 0.3 of both lines
        {{300, 300, 672.4, 710, 1}, 1},   // short of the bottom line by more than 0.3
        {{300, 300, 660, 699.6, 1}, 1},   // short of the top line
        {{300, 300, 660, 712, 9}, 1},     // thicker than 1.2 spaces
    };
    for (const auto& [line, measures] : cases) {
        const auto engraving = testing::built({staffPage({line}, {head})});
        EXPECT_EQ(engraving->measureCount, measures) << line.y0 << " to " << line.y1 << ", " << line.thickness;
    }
}

// Lines drawn close together count as one bar: the thin-thick ending gives 3 measures, not 4, and
// marks measure 2 as heavy, while two thin lines mark none. A line opening a system adds no
// measure.
TEST(StaffNotes, BarLinesAndMeasures)
{
    struct Bars {
        const char* name;
        StaffScore score;
        std::int64_t measures;
        std::set<std::int64_t> heavy;
        // A measure without events has no entry here, though it still counts and keeps its number:
        // the empty one leaves keys 0 and 2.
        std::map<std::int64_t, std::int64_t> ticks;
    };
    const Measure four{{up(4), up(5), up(6), up(5)}};
    const Bars cases[] = {
        {"a thin-thick final bar", {.measures = {four, four, four}, .lastBar = StaffBar::thinThick}, 3, {2},
         {{0, 1920}, {1, 1920}, {2, 1920}}},
        {"a thin double bar", {.measures = {four, four}, .lastBar = StaffBar::doubleThin}, 2, {}, {{0, 1920}, {1, 1920}}},
        {"a line opening each system", {.measures = {four, four, four, four}, .openingLine = true}, 4, {},
         {{0, 1920}, {1, 1920}, {2, 1920}, {3, 1920}}},
        {"an empty measure has no length", {.measures = {four, {}, four}}, 3, {}, {{0, 1920}, {2, 1920}}},
    };
    for (const Bars& c : cases) {
        const auto engraving = testing::built(testing::drawnPages(c.score));
        EXPECT_EQ(engraving->measureCount, c.measures) << c.name;
        EXPECT_EQ(engraving->heavyBarMeasures, c.heavy) << c.name;
        EXPECT_EQ(engraving->measureTicks, c.ticks) << c.name;
        for (const detail::System& system : engraving->systems)
            EXPECT_TRUE(std::is_sorted(system.bars.begin(), system.bars.end())) << c.name;
    }
}

// Voices and measures of events made by hand on a staff of space 7 (x 50 to 500): each case states the hint and
// place of every event.
struct Made {
    double x;
    int voice; // the hint
    int heads = 1; // 0 for a rest
};

// Sets up an `Engraving` without `build`, so that `voices` or `measures` can be run alone on
// chosen events. The constructor puts in the page, its systems and a pool of heads, `add` appends
// events pointing into that pool, and the test then calls the stage it checks. The engraving owns
// what the events point to, so it must outlive them.
class HandMade {
public:
    explicit HandMade(int staves = 1)
    {
        detail::Page page;
        for (int line = 0; line < 5 * staves; ++line) {
            const double y = 700 - (line / 5) * 70 - (line % 5) * 7;
            page.lines.push_back({50, 500, y, y, 0.8});
        }
        // The pool of heads, each 3.5 higher than the one before and left of the staff, which
        // starts at 50. The events of one object can take eight between them at most; the largest
        // case uses seven.
        for (int i = 0; i < 8; ++i)
            page.chars.push_back({i, smufl::whole, 0, 8, 680, 690, 0, 686 + 3.5 * i, false});
        engraving = std::make_unique<detail::Engraving>(std::vector{page});
        for (detail::System& system : detail::pageSystems(engraving->pages.front()))
            engraving->systems.push_back(std::move(system));
        // Comes after the systems are in place, since each head takes the address of a character
        // in the engraving's own page and that of the first system.
        for (const detail::Char& c : engraving->pages.front().chars)
            engraving->heads.push_back({&c, 0, &engraving->systems.front()});
    }

    // Can be called again: events are appended and heads go on from where the last call stopped.
    // Measure and onset are left for `measures` to set.
    void add(const std::vector<Made>& made, int staff = 0)
    {
        for (const Made& m : made) {
            detail::Event event;
            event.system = &engraving->systems.front();
            event.staff = staff;
            event.x = m.x;
            event.duration = 480;
            event.rest = m.heads == 0;
            event.voice = m.voice;
            // The pool rises, so a chord lists its heads from the lowest up; `voices` has to find
            // the highest by its height, not by its place in the list.
            for (int h = 0; h < m.heads; ++h)
                event.heads.push_back(&engraving->heads[size_t(used++)]);
            engraving->events.push_back(std::move(event));
        }
    }

    // "x voice heads" of each event in list order.
    std::vector<std::string> voices() const
    {
        // Left unsorted, unlike `summary`, because the order matters: the second copy of an event
        // shared by both voices goes to the end of the list, as with 305 in the case between both.
        std::vector<std::string> out;
        for (const detail::Event& e : engraving->events)
            out.push_back(std::to_string(int(e.x)) + " v" + std::to_string(e.voice) + " h" + std::to_string(e.heads.size()));
        return out;
    }

    std::unique_ptr<detail::Engraving> engraving;

private:
    int used = 0;
};

TEST(StaffVoices, UndecidedEventsOnTwoVoiceStaves)
{
    // Two pairs of up and down stems make the staff two-voiced.
    const std::vector<Made> pairs{{100, 0}, {102, 1}, {200, 0}, {203, 1}};
    struct Case {
        const char* name;
        std::vector<Made> made;
        std::vector<std::string> voices;
    };
    // Events 5 apart, less than a space, count as beside each other; 400 has no neighbour. An
    // undecided event takes the voice its neighbour leaves free, and goes to both voices when it
    // has no neighbour or when neither voice is free.
    const Case cases[] = {
        {"beside an upper note: lower", {{300, 0}, {305, -1}}, {"300 v0 h1", "305 v1 h1"}},
        {"beside a lower note: upper", {{300, 1}, {305, -1}}, {"300 v1 h1", "305 v0 h1"}},
        {"alone: both voices", {{400, -1}}, {"400 v0 h1", "400 v1 h1"}},
        {"between both: both voices", {{300, 0}, {305, -1}, {310, 1}}, {"300 v0 h1", "305 v0 h1", "310 v1 h1", "305 v1 h1"}},
        {"a rest alone: both voices", {{400, -1, 0}}, {"400 v0 h0", "400 v1 h0"}},
        {"a stemless chord: its highest head above", {{400, -1, 3}}, {"400 v0 h1", "400 v1 h2"}},
    };
    for (const Case& c : cases) {
        HandMade made;
        made.add(pairs);
        made.add(c.made);
        made.engraving->voices();
        std::vector<std::string> expected{"100 v0 h1", "102 v1 h1", "200 v0 h1", "203 v1 h1"};
        expected.insert(expected.end(), c.voices.begin(), c.voices.end());
        EXPECT_EQ(made.voices(), expected) << c.name;
    }

    // Repeats the chord case to see which head went where. The pairs use pool heads 0 to 3, so the
    // chord has those at 700, 703.5 and 707: the upper voice takes 707 and the lower keeps the
    // other two, highest first.
    HandMade chord;
    chord.add(pairs);
    chord.add({{400, -1, 3}});
    chord.engraving->voices();
    const detail::Event& upper = chord.engraving->events[4];
    const detail::Event& lower = chord.engraving->events[5];
    ASSERT_EQ(upper.heads.size(), 1u);
    ASSERT_EQ(lower.heads.size(), 2u);
    EXPECT_GT(upper.heads[0]->glyph->originY, lower.heads[0]->glyph->originY);
    EXPECT_GT(lower.heads[0]->glyph->originY, lower.heads[1]->glyph->originY);
}

TEST(StaffVoices, OnePairIsOneVoiceOnEveryStaffOfItsIndex)
{
    // The stems at 100 and 102 are a pair, but the one at 200 has no partner, so the staff is one
    // pair short of two voices. All hints become 0, and the undecided event at 300 isn't doubled.
    HandMade one;
    one.add({{100, 0}, {102, 1}, {200, 1}, {300, -1}});
    one.engraving->voices();
    EXPECT_EQ(one.voices(), (std::vector<std::string>{"100 v0 h1", "102 v0 h1", "200 v0 h1", "300 v0 h1"}));
}

TEST(StaffMeasures, BarsOfASystem)
{
    struct Case {
        const char* name;
        std::vector<double> bars;
        std::vector<double> events;
        std::vector<std::int64_t> measures;
        std::int64_t count;
    };
    const Case cases[] = {
        {"no bar line: one measure", {}, {100, 300, 499}, {0, 0, 0}, 1},
        {"on a bar: the measure it closes", {200, 500}, {100, 200, 201, 499}, {0, 0, 1, 1}, 2},
        {"right of the last bar: one more measure", {200}, {100, 300}, {0, 1}, 2},
    };
    // With a bar at 200, an event at 200 is in measure 0 and one at 201 in measure 1. Nothing lies
    // right of the bar at 500, so no measure opens there; in the last case 300 lies past the only
    // bar and opens one more.
    for (const Case& c : cases) {
        HandMade made;
        made.engraving->systems.front().bars = c.bars;
        std::vector<Made> events;
        for (double x : c.events)
            events.push_back({x, 0, 0});
        made.add(events);
        made.engraving->measures();
        std::vector<std::int64_t> measures;
        for (const detail::Event& e : made.engraving->events)
            measures.push_back(e.measure);
        EXPECT_EQ(measures, c.measures) << c.name;
        EXPECT_EQ(made.engraving->measureCount, c.count) << c.name;
        EXPECT_EQ(made.engraving->systemFirstMeasure(), std::vector<std::int64_t>{0}) << c.name;
        // `measures` can run once per engraving; a second call throws instead of numbering the
        // events again.
        EXPECT_THROW(made.engraving->measures(), std::logic_error) << c.name;
    }
}

// The first voice holds 4 * 480 = 1920 ticks and the second 960; the measure takes the longer.
// Onsets follow from the durations before them in the voice, not from x: at x 200 the first voice
// has reached 960 but the second 480.
TEST(StaffMeasures, FilledLengthIsTheLongestVoice)
{
    HandMade made;
    made.add({{100, 0}, {150, 0}, {200, 0}, {250, 0}, {100, 1}, {200, 1}});
    made.engraving->measures();
    EXPECT_EQ(made.engraving->measureTicks, (std::map<std::int64_t, std::int64_t>{{0, 1920}}));
    std::vector<std::int64_t> onsets;
    for (const detail::Event& e : made.engraving->events)
        onsets.push_back(e.onset);
    EXPECT_EQ(onsets, (std::vector<std::int64_t>{0, 480, 960, 1440, 0, 480}));
}

} // namespace
} // namespace sorel
