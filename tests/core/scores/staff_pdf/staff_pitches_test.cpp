// Pitches and marks of drawn staff scores: each case states what the staves show (clefs, key, accidentals, heads,
// dynamics glyphs) and the pitches and dynamics the analysis reads from them.
#include "tests/core/scores/staff_pdf/staff_pdf_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorel {
namespace {

namespace smufl = testing::smufl;
using testing::StaffNote;
using testing::StaffScore;

using Measure = std::vector<std::vector<StaffNote>>; // by staff

// "m<measure> s<staff> @<onset> <pitches of its heads, highest first>" per event, sorted; "?" for an unpitched head.
std::vector<std::string> spelt(const detail::Engraving& engraving)
{
    std::vector<std::string> lines;
    for (const detail::Event& e : engraving.events) {
        if (e.rest)
            continue;
        std::vector<std::pair<int, std::string>> names;
        for (const detail::Head* head : e.heads) {
            const auto pitch = engraving.pitches.find(head);
            // A head without a pitch gets -1, so that it sorts after the pitched ones and shows as
            // "?" rather than being left out.
            if (pitch == engraving.pitches.end()) {
                names.emplace_back(-1, "?");
                continue;
            }
            const detail::Pitch& p = pitch->second;
            std::string name = p.step.toStdString();
            name += p.alter == 1 ? "#" : p.alter == -1 ? "b" : p.alter == 2 ? "x" : p.alter == -2 ? "bb" : "";
            names.emplace_back(p.diatonic, name + std::to_string(p.octave));
        }
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::string line = "m" + std::to_string(e.measure) + " s" + std::to_string(e.staff) + " @"
            + std::to_string(e.onset);
        for (const auto& [diatonic, name] : names)
            line += " " + name;
        lines.push_back(line);
    }
    // Text order, not number order: "@1440" and "@1920" come before "@480" in the expected lists.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Accidentals and dynamics go into the same list as the notes, placed by position and by fraction
// of the measure width. They take no time, so onsets count the notes alone.
StaffNote at(int glyph, int position, double fraction) { return {.glyph = glyph, .position = position, .at = fraction}; }
StaffNote note(int position, double fraction) { return at(smufl::black, position, fraction); }

struct Case {
    const char* name;
    StaffScore score;
    std::vector<std::string> pitches;
};

std::vector<Case> cases()
{
    StaffNote doubled{.position = 4, .stem = 1, .chord = {4}, .at = 0.3};
    // Position 0 is the bottom line and 8 the top one: E4 and F5 in the treble clef, G2 and A3 in
    // the bass clef, while the C clef has C4 at 4. In the two-sharp case the natural holds for
    // both F5 heads after it, the F4 an octave lower stays sharp, and the next measure is back to
    // F#5. In the flat key, position 4 is Bb4 with nothing written before it.
    return {
        {"no clef: treble on the top staff, bass below",
         {.staves = 2, .clefs = {0, 0}, .measures = {{{note(0, 0.3), note(8, 0.6)}, {note(0, 0.3), note(8, 0.6)}}}},
         {"m0 s0 @0 E4", "m0 s0 @480 F5", "m0 s1 @0 G2", "m0 s1 @480 A3"}},
        {"G clef on the second line",
         {.measures = {{{note(0, 0.3), note(8, 0.6), note(-2, 0.8)}}}},
         {"m0 s0 @0 E4", "m0 s0 @480 F5", "m0 s0 @960 C4"}},
        {"F and C clefs",
         {.staves = 2, .clefs = {smufl::cClef, smufl::fClef},
          .measures = {{{note(0, 0.3), note(4, 0.6)}, {note(0, 0.3), note(6, 0.6)}}}},
         {"m0 s0 @0 F3", "m0 s0 @480 C4", "m0 s1 @0 G2", "m0 s1 @480 F3"}},
        {"two sharps hold in every octave; a natural holds on its line for the measure",
         {.fifths = 2, .time = QStringLiteral("5/4"),
          .measures = {{{note(1, 0.1), note(5, 0.3), at(smufl::natural, 8, 0.455), note(8, 0.5), note(8, 0.7),
                         note(1, 0.85)}},
                       {{note(8, 0.3), note(1, 0.6)}}}},
         {"m0 s0 @0 F#4", "m0 s0 @1440 F5", "m0 s0 @1920 F#4", "m0 s0 @480 C#5", "m0 s0 @960 F5", "m1 s0 @0 F#5",
          "m1 s0 @480 F#4"}},
        {"a flat and a sharp written before heads; a flat key's own notes",
         {.fifths = -1,
          .measures = {{{at(smufl::flat, 3, 0.255), note(3, 0.3), at(smufl::sharp, 6, 0.555), note(6, 0.6),
                         note(4, 0.8)}}}},
         {"m0 s0 @0 Ab4", "m0 s0 @480 D#5", "m0 s0 @960 Bb4"}},
        {"a head drawn twice at the same place is spelt once", {.measures = {{{doubled}}}}, {"m0 s0 @0 B4"}},
    };
}

TEST(StaffPitchesTest, HeadsSpeltFromClefKeyAndAccidentals)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The expected pitches hold for both lookups, so the plain scans are checked against the
        // list itself and not against the windows.
        for (const detail::Lookup lookup : {detail::Lookup::windowed, detail::Lookup::plain}) {
            const auto engraving = testing::built(testing::drawnPages(c.score), lookup);
            EXPECT_EQ(spelt(*engraving), c.pitches);
        }
    }
}

TEST(StaffPitchesTest, KeyAlterFollowsTheOrderOfSharpsAndFlats)
{
    // The drawn score doesn't matter: `keyAlter` answers from `fifths`, which the loop overwrites
    // on the finished engraving without building it again.
    const auto engraving = testing::built(testing::drawnPages({.measures = {{{note(4, 0.3)}}}}));
    // Sharps arrive in the order F, C, G and flats in the order B, E, A: 2 raises F and C, -3
    // lowers B, E and A, and 7 or -7 reaches all seven steps.
    const struct {
        int fifths;
        std::vector<int> alters; // C to B
    } keys[] = {{0, {0, 0, 0, 0, 0, 0, 0}}, {2, {1, 0, 0, 1, 0, 0, 0}}, {7, {1, 1, 1, 1, 1, 1, 1}},
                {-3, {0, 0, -1, 0, 0, -1, -1}}, {-7, {-1, -1, -1, -1, -1, -1, -1}}};
    for (const auto& key : keys) {
        engraving->fifths = key.fifths;
        for (int step = 0; step < 7; ++step)
            EXPECT_EQ(engraving->keyAlter(step), key.alters[size_t(step)]) << key.fifths << " " << step;
    }
}

// "m<measure> @<onset> <pitch>" and its ties and slurs, for each event of the top staff with one of them.
std::vector<std::string> curvesOf(const detail::Engraving& engraving)
{
    std::vector<std::string> lines;
    for (const detail::Event& e : engraving.events) {
        if (e.rest || e.staff != 0)
            continue;
        // Only the first head of an event is looked at, so a tie on another head of a chord
        // wouldn't show; the cases below use single notes.
        const detail::Head* head = e.heads.front();
        // Ties are kept on heads and slurs on events. "<" marks the end of a curve and ">" its
        // start, with ties first and ends before starts.
        std::string marks = std::string(head->tieStop ? " tie<" : "") + (head->tieStart ? " tie>" : "")
            + (e.slurStop ? " slur<" : "") + (e.slurStart ? " slur>" : "");
        if (marks.empty())
            continue;
        // `at` throws when the head has no pitch, so a note with a mark must also have been spelt.
        const detail::Pitch& p = engraving.pitches.at(head);
        lines.push_back("m" + std::to_string(e.measure) + " @" + std::to_string(e.onset) + " " + p.step.toStdString()
                        + (p.alter < 0 ? "b" : p.alter > 0 ? "#" : "") + std::to_string(p.octave) + marks);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(StaffPitchesTest, CurvesReadAsTiesAndSlurs)
{
    using testing::StaffCurve;
    // Note numbers in `curves` count accidentals too: in the first case note 2 is the A after the
    // flat, at onset 480. The tie takes the flat over the bar line, so the next A is Ab4 with
    // nothing written before it. In the second case the tie runs to the end of its system and is
    // taken up by the first C of the next, at 480; the B before and the C after get no mark.
    const struct {
        const char* name;
        StaffScore score;
        std::vector<std::string> marks;
    } cases[] = {
        {"a tie over a bar line carries the flat written before its first note",
         {.measures = {{{note(1, 0.2), at(smufl::flat, 3, 0.655), note(3, 0.7)}}, {{note(3, 0.2), note(3, 0.6)}}},
          .curves = {{.measure = 0, .note = 2, .toMeasure = 1, .toNote = 0}}},
         {"m0 @480 Ab4 tie>", "m1 @0 Ab4 tie<"}},
        {"a tie to the end of the system goes on in the next one",
         {.measures = {{{note(4, 0.3)}}, {{at(smufl::sharp, 5, 0.755), note(5, 0.8)}}, {{note(4, 0.2), note(5, 0.4),
                                                                                       note(5, 0.6)}}},
          .curves = {{.measure = 1, .note = 1, .toSystemEnd = true}}},
         {"m1 @0 C#5 tie>", "m2 @480 C#5 tie<"}},
        {"a curve between different pitches is a slur, also high above them",
         {.measures = {{{note(1, 0.2), note(3, 0.4), note(5, 0.6), note(2, 0.8)}}},
          .curves = {{.measure = 0, .note = 0, .toMeasure = 0, .toNote = 1},
                     {.measure = 0, .note = 2, .toMeasure = 0, .toNote = 3, .lift = 3.5}}},
         {"m0 @0 F4 slur>", "m0 @1440 G4 slur<", "m0 @480 A4 slur<", "m0 @960 C5 slur>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engraving = testing::built(testing::drawnPages(c.score));
        EXPECT_EQ(curvesOf(*engraving), c.marks);
    }
}

// The dynamics entries as "m<measure> @<onset> <text>".
std::vector<std::string> dynamicsOf(const detail::Engraving& engraving)
{
    // Not sorted here: the entries are shown in the order in which the analysis keeps them.
    std::vector<std::string> lines;
    for (const auto& [measure, entries] : engraving.dynamics)
        for (const auto& [onset, text] : entries)
            lines.push_back("m" + std::to_string(measure) + " @" + std::to_string(onset) + " " + text.toStdString());
    return lines;
}

TEST(StaffPitchesTest, DynamicsLettersJoinAndGoToTheNextEvent)
{
    // "m" is 7.3 points wide in a 28-point font; the measures of this score are about 217 points wide.
    const StaffScore score{.measures = {{{note(4, 0.3), note(5, 0.6), at(smufl::mezzo, -6, 0.6),
                                          at(smufl::forte, -6, 0.6 + 7.6 / 216.7)}},
                                        {{note(4, 0.3), at(smufl::piano, -6, 0.28), at(smufl::forte, -6, 0.95)}}}};
    const auto engraving = testing::built(testing::drawnPages(score));
    // The "f" far right of the last note of its staff attaches to none.
    EXPECT_EQ(dynamicsOf(*engraving), (std::vector<std::string>{"m0 @480 mf", "m1 @0 p"}));
}

TEST(StaffPitchesTest, GlyphsTheTestFontLacksGoToTheNearestEvent)
{
    // A fermata over the second note and "sf" + "z" under the third, added to the drawn page as characters.
    std::vector<detail::Page> pages =
        testing::drawnPages({.measures = {{{note(4, 0.2), note(5, 0.4), note(6, 0.6), note(3, 0.8)}}}});
    ASSERT_EQ(pages.size(), 1u);
    std::vector<const detail::Char*> heads;
    for (const detail::Char& c : pages[0].chars)
        if (c.unicode == smufl::black)
            heads.push_back(&c);
    ASSERT_EQ(heads.size(), 4u);
    // Copies, not references: `glyph` appends to `pages[0].chars`, which may move the characters
    // and leave the pointers in `heads` dangling.
    const detail::Char second = *heads[1], third = *heads[2];
    const auto glyph = [&](int unicode, double left, double width, double y) {
        // The size before the append is the place the new character gets, so `index` is its
        // position in the list.
        pages[0].chars.push_back({.index = int(pages[0].chars.size()), .unicode = unicode, .left = left,
                                  .right = left + width, .bottom = y, .top = y + 5, .originX = left, .originY = y});
    };
    glyph(0xE4C0, second.left - 1, 10, second.originY + 30);
    // This glyph ends 8 past the left edge of the head and the next begins at 9; a gap of one
    // point still lets them join into "sfz".
    glyph(0xE536, third.left, 8, third.originY - 40);
    glyph(0xE525, third.left + 9, 5, third.originY - 40);
    const auto engraving = testing::built(std::move(pages));
    std::vector<std::int64_t> fermatas;
    for (const detail::Event& e : engraving->events)
        if (e.fermata)
            fermatas.push_back(e.onset);
    // The four quarters start at 0, 480, 960 and 1440, so 480 is the second note and 960 below is
    // the third.
    EXPECT_EQ(fermatas, std::vector<std::int64_t>{480});
    EXPECT_EQ(dynamicsOf(*engraving), std::vector<std::string>{"m0 @960 sfz"});
}

} // namespace
} // namespace sorel
