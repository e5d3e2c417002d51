// The playback timeline on small scores built in code: the order measures are played in (jumps, voltas, Fine,
// rest bars, start points), the running tempo and loudness, articulations and ornaments, and the chord under a
// beat.
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_timeline.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <string>
#include <tuple>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// A measure of one row of cells per voice (rows given as "d|r|m" for three beats).
SolfaMeasure bar(const QStringList& rows)
{
    // Each row becomes one voice's list of cells. Splitting keeps empty pieces, so "d||-" gives
    // the three cells "d", "" and "-", where the empty one is a rest and "-" is a tie, and "s|"
    // gives a note and a rest.
    SolfaMeasure m;
    for (const QString& row : rows)
        m.beats.append(row.split(u'|'));
    return m;
}

// Without a voice the mark is not bound to one part; the fp cases below show how that differs from
// a mark given to a single voice.
SolfaMark mark(int beat, const QString& code, std::optional<int> voice = {}) { return {beat, code, voice, {}}; }

// A score at 60 beats a minute (one second a beat) with one system per list of measures.
SolfaDoc score(std::vector<std::vector<SolfaMeasure>> systems, const QString& time = u"2/4"_s, int voices = 1)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names.append(defaultSolfaVoiceName(v));
    // At 60 beats a minute the expected starts, lengths and totals in these tests read directly as
    // beat counts: four measures of 2/4 last 8.
    SolfaDoc doc(time, names);
    doc.tempo = 60;
    // The nested list is taken by value, so its measures can be moved into the document instead of
    // copied.
    for (auto& measures : systems) {
        SolfaSystem system;
        system.measures = std::move(measures);
        doc.systems.push_back(std::move(system));
    }
    return doc;
}

// "sys.meas" of each measure in the order played (a measure counted at its first beat).
std::string measuresPlayed(const SolfaTimeline& timeline)
{
    std::string out;
    for (const SolfaBeat& b : timeline.beats) {
        // Skipping the later beats leaves one entry per pass, so a measure that is played twice
        // appears twice in the string.
        if (b.beat != 0)
            continue;
        if (!out.empty())
            out += ' ';
        out += std::to_string(b.sys) + '.' + std::to_string(b.meas);
    }
    return out;
}

// One row of the order table. Both start options are empty for a whole playback; the numbers are
// zero-based system indexes. The score is made by a function so that each row builds its own
// document when its turn comes.
struct OrderCase {
    const char* name;
    std::function<SolfaDoc()> make;
    std::optional<int> fromSystem;
    std::optional<int> onlySystem;
    std::string played;
    double total;
};

TEST(SolfaTimelineOrder, jumpsVoltasFineRestBarsAndStartPointsPlayTheMeasuresInOrder)
{
    // The measure arrives by value and the changed copy is returned, so the shared plain measure
    // below stays unmarked for the other rows.
    const auto with = [](SolfaMeasure m, const std::function<void(SolfaMeasure&)>& change) {
        change(m);
        return m;
    };
    const SolfaMeasure plain = bar({u"d|r"_s});
    const auto jump = [&](const QString& code) { return with(plain, [&](SolfaMeasure& m) { m.jump = code; }); };
    // Each measure here has two beats of one second, so a total is twice the number of measures
    // played, plus any silence. The D.C. row plays five measures for 10 seconds. The rest bar row
    // plays two measures for 4 seconds and adds two silent bars of 2 seconds, giving 8 with just
    // two entries in the order.
    const OrderCase cases[] = {
        {"D.C. taken once, then played through", [&] { return score({{plain, jump(u"DC"_s), plain}}); }, {}, {},
         "0.0 0.1 0.0 0.1 0.2", 10},
        {"Fine ignored on the first pass, ends the second",
         [&] { return score({{with(plain, [](SolfaMeasure& m) { m.fine = true; }), plain, jump(u"DC"_s)}}); }, {}, {},
         "0.0 0.1 0.2 0.0", 8},
        {"volta 1 on the first pass, volta 2 after the jump",
         [&] {
             return score({{plain, with(jump(u"DC"_s), [](SolfaMeasure& m) { m.volta = 1; }),
                            with(plain, [](SolfaMeasure& m) { m.volta = 2; })}});
         },
         {}, {}, "0.0 0.1 0.0 0.2", 8},
        {"D.S. goes to its segno",
         [&] { return score({{plain, with(plain, [](SolfaMeasure& m) { m.segno = u"S"_s; }), jump(u"DS"_s)}}); }, {},
         {}, "0.0 0.1 0.2 0.1 0.2", 10},
        {"D.S. without a segno goes to the first measure", [&] { return score({{plain, plain, jump(u"DS"_s)}}); }, {},
         {}, "0.0 0.1 0.2 0.0 0.1 0.2", 12},
        {"D.S. without a segno under onlySystem goes to that system's first measure",
         [&] { return score({{plain}, {plain, jump(u"DS"_s)}}); }, {}, 1, "1.0 1.1 1.0 1.1", 8},
        {"rest bars add silence and no beats",
         [&] { return score({{with(plain, [](SolfaMeasure& m) { m.restBars = 2; }), plain}}); }, {}, {}, "0.0 0.1",
         8},
        {"fromSystem 2 starts at system 2 and plays to the end", [&] { return score({{plain}, {plain}, {plain}, {plain}}); },
         2, {}, "2.0 3.0", 4},
        {"onlySystem 2 plays system 2 alone", [&] { return score({{plain}, {plain}, {plain}, {plain}}); }, {}, 2, "2.0",
         2},
        {"fromSystem past the last system plays nothing", [&] { return score({{plain}}); }, 5, {}, "", 0},
        {"no systems play nothing", [&] { return score({}); }, {}, {}, "", 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SolfaDoc doc = c.make();
        // An empty option leaves that bound off. With fromSystem 2 of four systems, systems 2 and
        // 3 play, while onlySystem 2 stops after system 2.
        const SolfaTimeline timeline = SolfaTimeline::build(doc, c.fromSystem, c.onlySystem);
        EXPECT_EQ(measuresPlayed(timeline), c.played);
        EXPECT_DOUBLE_EQ(timeline.total, c.total);
        // Starting at 1 keeps the look back at the previous beat in range, and the loop body never
        // runs for the rows that expect an empty timeline.
        for (std::size_t i = 1; i < timeline.beats.size(); ++i)
            EXPECT_LE(timeline.beats[i - 1].start, timeline.beats[i].start);
    }
}

TEST(SolfaTimelineOrder, aJumpIsTakenOnceAndTheWalkStopsAtTheStepLimit)
{
    // A D.C. on its own start would loop for ever if it were taken more than once.
    SolfaMeasure loop = bar({u"d"_s});
    // The single one-beat measure jumps to itself: it plays, jumps once, plays again and then
    // ends, which gives two beats.
    loop.jump = u"DC"_s;
    EXPECT_EQ(SolfaTimeline::build(score({{loop}}, u"1/4"_s)).beats.size(), 2u);
    // Each measure has one beat, so the number of beats equals the number of measures walked. 3000
    // must stay above stepLimit, otherwise the score would end by itself and the limit would not
    // be reached.
    std::vector<SolfaMeasure> many(3000, bar({u"d"_s}));
    EXPECT_EQ(SolfaTimeline::build(score({many}, u"1/4"_s)).beats.size(), std::size_t(SolfaTimeline::stepLimit));
}

TEST(SolfaTimelineTempo, theTempoIsClampedForTheBeatLengthOnly)
{
    // The extreme lengths show the bounds in use: 3.75 seconds is 60 / 16 and 0.1875 is 60 / 320,
    // so tempo 10 plays as 16 and tempo 400 as 320, while 90 passes unchanged.
    const struct {
        int tempo;
        double beat;
    } cases[] = {{10, 3.75}, {90, 60.0 / 90}, {400, 0.1875}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        SolfaDoc doc = score({{bar({u"d|r|m|f"_s})}}, u"4/4"_s);
        doc.tempo = c.tempo;
        const SolfaTimeline timeline = SolfaTimeline::build(doc);
        ASSERT_EQ(timeline.beats.size(), 4u);
        EXPECT_DOUBLE_EQ(timeline.beats[1].length, c.beat);
        EXPECT_DOUBLE_EQ(timeline.beats[3].start, 3 * c.beat);
        EXPECT_DOUBLE_EQ(timeline.total, 4 * c.beat);
    }
}

TEST(SolfaTimelineTempo, aFermataOnOneVoiceDoublesTheBeatForEveryVoice)
{
    SolfaMeasure m = bar({u"d|r|m"_s, u"s|l|t"_s});
    // The fermata sits on the second voice alone, but time is shared, so the beats last 1, 2 and 1
    // seconds. The third beat therefore starts at 3 and the measure ends at 4.
    m.marks = {mark(1, u"fermata"_s, 1)};
    const SolfaTimeline timeline = SolfaTimeline::build(score({{m}}, u"3/4"_s, 2));
    ASSERT_EQ(timeline.beats.size(), 3u);
    EXPECT_DOUBLE_EQ(timeline.beats[1].length, 2);
    EXPECT_DOUBLE_EQ(timeline.beats[2].start, 3);
    EXPECT_DOUBLE_EQ(timeline.total, 4);
    // The notes of the unmarked voice must stretch too, or the two voices would drift apart after
    // the held beat.
    for (const SolfaEvent& e : timeline.events)
        EXPECT_DOUBLE_EQ(e.length, e.beat == 1 ? 2 : 1) << e.voice;
}

TEST(SolfaTimelineTempo, fromSystemStartsInTheStateEarlierSystemsLeaveAndOnlySystemDoesNot)
{
    SolfaMeasure first = bar({u"d|d"_s});
    // System 0 leaves the level at piano, 0.34, and the key at D; system 1 then adds a crescendo
    // worth 0.24.
    first.marks = {mark(0, u"p"_s)};
    first.keyChange = u"D"_s;
    SolfaMeasure second = bar({u"d|d"_s});
    second.marks = {mark(0, u"cresc"_s)};
    const SolfaDoc doc = score({{first}, {second}, {bar({u"d|d"_s})}});

    // The skipped systems are not heard but still count: d sounds as 62 in D, and the crescendo
    // has already reached its end level of 0.34 + 0.24. The clock still begins at 0 with the first
    // beat that is played.
    const SolfaTimeline from = SolfaTimeline::build(doc, 2);
    ASSERT_FALSE(from.events.empty());
    EXPECT_EQ(from.events.front().midi, 62);
    EXPECT_DOUBLE_EQ(from.events.front().velocity, 0.34 + 0.24);
    EXPECT_DOUBLE_EQ(from.beats.front().start, 0);

    // Played alone, the same system ignores what came before: d is 60 in the score's own key and
    // the level is the starting 0.6.
    const SolfaTimeline only = SolfaTimeline::build(doc, {}, 2);
    ASSERT_FALSE(only.events.empty());
    EXPECT_EQ(only.events.front().midi, 60);
    EXPECT_DOUBLE_EQ(only.events.front().velocity, 0.6);
}

// The velocity of voice `voice`'s note on each beat, in playing order.
std::vector<double> velocities(const SolfaTimeline& timeline, int voice = 0)
{
    // The values follow the order of the events, so a list lines up with the beats as long as the
    // voice has one note on each beat and no ties or rests.
    std::vector<double> out;
    for (const SolfaEvent& e : timeline.events)
        if (e.voice == voice)
            out.push_back(e.velocity);
    return out;
}

TEST(SolfaTimelineExpression, crescendosAndSuddenDynamicsChangeTheLevelBeatByBeat)
{
    {
        SCOPED_TRACE("cresc over the rest of a 4-beat measure and the next 3-beat one");
        SolfaMeasure four = bar({u"d|d|d|d"_s});
        // The rise of 0.24 spreads over the 4 + 3 beats of the two measures. Note k has 0.6 + 0.24
        // * k / 7, so the first is still at 0.6 and the eighth, in the third measure, is the first
        // to reach 0.84.
        four.marks = {mark(0, u"cresc"_s)};
        SolfaMeasure three = bar({u"d|d|d"_s});
        three.bc = 3;
        const std::vector<double> v = velocities(SolfaTimeline::build(score({{four, three, bar({u"d|d|d|d"_s})}},
                                                                            u"4/4"_s)));
        ASSERT_EQ(v.size(), 11u);
        // Sevenths have no exact binary value, so the rounding depends on the order of the
        // arithmetic and these steps are compared with a tolerance.
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(v[std::size_t(k)], 0.6 + 0.24 * k / 7, 1e-12) << k;
        EXPECT_DOUBLE_EQ(v[7], 0.84);
        EXPECT_DOUBLE_EQ(v[10], 0.84);
    }
    {
        SCOPED_TRACE("cresc at full level stays there");
        SolfaMeasure m = bar({u"d|d|d"_s});
        // Both marks share the beat. The level is already 1.0, and an uncapped crescendo would
        // push the later notes above it.
        m.marks = {mark(0, u"ffff"_s), mark(0, u"cresc"_s)};
        for (double v : velocities(SolfaTimeline::build(score({{m}}, u"3/4"_s))))
            EXPECT_DOUBLE_EQ(v, 1.0);
    }
    {
        SCOPED_TRACE("fp on every voice: accented beat, then piano");
        SolfaMeasure m = bar({u"d|d|d"_s, u"m|m|m"_s});
        // Given to no voice, fp accents the first beat from the level before it, 0.6 * 1.45, and
        // moves the shared level to 0.34 from the second beat on.
        m.marks = {mark(0, u"fp"_s)};
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"3/4"_s, 2));
        for (int voice : {0, 1})
            EXPECT_EQ(velocities(t, voice), (std::vector<double>{0.6 * 1.45, 0.34, 0.34})) << voice;
    }
    {
        SCOPED_TRACE("fp on one voice accents that voice's note only");
        SolfaMeasure m = bar({u"d|d|d"_s, u"m|m|m"_s});
        // Bound to one voice, the mark keeps its accent but leaves the level alone: the second
        // voice returns to 0.6 instead of dropping to 0.34, and the first voice does not change.
        m.marks = {mark(0, u"fp"_s, 1)};
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"3/4"_s, 2));
        EXPECT_EQ(velocities(t, 0), (std::vector<double>{0.6, 0.6, 0.6}));
        EXPECT_EQ(velocities(t, 1), (std::vector<double>{0.6 * 1.45, 0.6, 0.6}));
    }
}

TEST(SolfaTimelineExpression, accentsMultiplyOnTheFirstNoteOfTheBeatOnly)
{
    // Marks on one beat combine by multiplication, and a code without an accent counts as 1. Two
    // accents give 1.3 * 1.3 = 1.69 and a velocity of 0.6 * 1.69 = 1.014, so accents are not held
    // to the 1.0 that stops a crescendo.
    const struct {
        QStringList codes;
        double factor;
    } cases[] = {
        {{u"sfz"_s}, 1.6},
        {{u"accent"_s, u"accent"_s}, 1.3 * 1.3},
        {{u"marcato"_s, u"tenuto"_s}, 1.4 * 1.1},
        {{u"rf"_s, u"ferme"_s}, 1.35 * 0.7},
        {{u"nothing"_s}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.join(u' ').toStdString());
        // Two notes share the single beat, so a mark placed on the beat has to choose the first;
        // the second must keep the plain 0.6.
        SolfaMeasure m = bar({u"d.r"_s});
        for (const QString& code : c.codes)
            m.marks.append(mark(0, code, 0));
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"1/4"_s));
        ASSERT_EQ(t.events.size(), 2u);
        EXPECT_DOUBLE_EQ(t.events[0].velocity, 0.6 * c.factor);
        EXPECT_DOUBLE_EQ(t.events[1].velocity, 0.6);
    }
}

TEST(SolfaTimelineEvents, tiesRestsAndSlursShapeTheNotes)
{
    {
        SCOPED_TRACE("a tie holds the note, a rest cuts it");
        const SolfaTimeline held = SolfaTimeline::build(score({{bar({u"d|-"_s})}}));
        ASSERT_EQ(held.events.size(), 1u);
        EXPECT_DOUBLE_EQ(held.events[0].length, 2);
        // The empty middle cell is a rest. It ends the first note after one second, and the tie on
        // the third beat then has no note to continue.
        const SolfaTimeline cut = SolfaTimeline::build(score({{bar({u"d||-"_s})}}, u"3/4"_s));
        ASSERT_EQ(cut.events.size(), 1u);
        EXPECT_DOUBLE_EQ(cut.events[0].length, 1);
    }
    {
        SCOPED_TRACE("rest bars: a tie after them sounds nothing");
        SolfaMeasure rests = bar({u"d|d|d"_s});
        rests.restBars = 2;
        // The notes fill seconds 0 to 3 and the silent bars 3 to 9. The tie at 9 has nothing left
        // to hold, so the next event is r at 10. The silence shows in the starts and in the total
        // of 12, but not among the six beats.
        const SolfaTimeline t = SolfaTimeline::build(score({{rests, bar({u"-|r|m"_s})}}, u"3/4"_s));
        ASSERT_EQ(t.events.size(), 5u);
        EXPECT_DOUBLE_EQ(t.events[2].length, 1);
        EXPECT_DOUBLE_EQ(t.events[3].start, 3 + 6 + 1);
        EXPECT_DOUBLE_EQ(t.total, 12);
        EXPECT_EQ(t.beats.size(), 6u);
    }
    {
        SCOPED_TRACE("a slur over one pitch holds it");
        SolfaMeasure m = bar({u"d|d"_s});
        // The last two numbers are the first and last beat under the slur. Because both beats have
        // the same pitch, the slur acts as a tie and one event of two seconds remains.
        m.slurs = {{0, 0, 1}};
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}));
        ASSERT_EQ(t.events.size(), 1u);
        EXPECT_DOUBLE_EQ(t.events[0].length, 2);
    }
    {
        SCOPED_TRACE("a slur over two pitches joins them");
        SolfaMeasure m = bar({u"d|r"_s});
        m.slurs = {{0, 0, 1}};
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}));
        ASSERT_EQ(t.events.size(), 2u);
        // Legato describes how a note leads into the next one, so the last note under the slur
        // does not carry it.
        EXPECT_TRUE(t.events[0].legato);
        EXPECT_FALSE(t.events[1].legato);
    }
    {
        SCOPED_TRACE("a slur drawn in two pieces across the bar line");
        SolfaMeasure a = bar({u"d|r"_s});
        // The first piece ends on the last beat of its measure and the second begins on the first
        // beat of the next one. They must count as a single slur for the two r cells to merge into
        // one note of two seconds, leaving three events for four cells.
        a.slurs = {{0, 1, 1}};
        SolfaMeasure b = bar({u"r|m"_s});
        b.slurs = {{0, 0, 0}};
        const SolfaTimeline t = SolfaTimeline::build(score({{a, b}}));
        ASSERT_EQ(t.events.size(), 3u);
        EXPECT_DOUBLE_EQ(t.events[1].length, 2);
    }
    {
        SCOPED_TRACE("shares of a beat");
        // The r falls on the last quarter of the beat, so d keeps the first three quarters and
        // both numbers are 0.75.
        const SolfaTimeline t = SolfaTimeline::build(score({{bar({u"d.,r"_s})}}, u"1/4"_s));
        ASSERT_EQ(t.events.size(), 2u);
        EXPECT_DOUBLE_EQ(t.events[0].length, 0.75);
        EXPECT_DOUBLE_EQ(t.events[1].start, 0.75);
    }
}

TEST(SolfaTimelineEvents, aGlissandoGlidesToTheVoicesNextNoteEvenAcrossARest)
{
    SolfaMeasure m = bar({u"d||s"_s});
    // The target is the next note that sounds, s at 67, and the empty beat between them is passed
    // over. That last note has no mark of its own and so no target.
    m.marks = {mark(0, u"glissando"_s, 0)};
    SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"3/4"_s));
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].glideTo, 67);
    EXPECT_FALSE(t.events[1].glideTo);

    SolfaMeasure last = bar({u"d|r"_s});
    // Here the marked note is the last of its voice, so there is no pitch to glide to and the
    // target stays empty.
    last.marks = {mark(1, u"glissando"_s, 0)};
    t = SolfaTimeline::build(score({{last}}));
    for (const SolfaEvent& e : t.events)
        EXPECT_FALSE(e.glideTo);

    SolfaMeasure ornamented = bar({u"d|r"_s});
    // The mordant replaces the note with several short pieces, and none of these takes over the
    // glide.
    ornamented.marks = {mark(0, u"glissando"_s, 0), mark(0, u"mordant"_s, 0)};
    t = SolfaTimeline::build(score({{ornamented}}));
    for (const SolfaEvent& e : t.events)
        EXPECT_FALSE(e.glideTo);
}

TEST(SolfaTimelineEvents, ornamentsAndArticulationsReplaceOrShortenTheNote)
{
    // What one event must look like. The length is the piece's share of the beat, and the gate is
    // kept apart from it: pizz still has length 1, with a gate of .3.
    struct Piece {
        int midi;
        double start;
        double length;
        bool legato;
        double gate;
    };
    // The neighbour is the next step of the scale above: 65 over m, 62 over d, 72 over t. The
    // trill's eighths alternate but close on the main note twice. Staccato with a mordant puts its
    // .45 on the final piece alone, and staccato with portato gives .8, not the product of the two
    // gates.
    const struct {
        QStringList codes;
        QString cell;
        std::vector<Piece> pieces;
    } cases[] = {
        {{u"trille"_s}, u"m"_s,
         {{64, 0, .125, true, 1}, {65, .125, .125, true, 1}, {64, .25, .125, true, 1}, {65, .375, .125, true, 1},
          {64, .5, .125, true, 1}, {65, .625, .125, true, 1}, {64, .75, .125, true, 1}, {64, .875, .125, false, 1}}},
        {{u"tremolo"_s}, u"d"_s,
         {{60, 0, .25, false, 1}, {60, .25, .25, false, 1}, {60, .5, .25, false, 1}, {60, .75, .25, false, 1}}},
        {{u"staccato"_s, u"mordant"_s}, u"d"_s, {{60, 0, .125, true, 1}, {62, .125, .125, true, 1}, {60, .25, .75, false, .45}}},
        {{u"appoggiature"_s}, u"t"_s, {{72, 0, .5, true, 1}, {71, .5, .5, false, 1}}},
        {{u"tenuto"_s, u"acciaccature"_s}, u"r"_s, {{64, 0, .1, true, 1}, {62, .1, .9, true, 1}}},
        {{u"staccato"_s, u"portato"_s}, u"d"_s, {{60, 0, 1, false, .8}}},
        {{u"pizz"_s}, u"d"_s, {{60, 0, 1, false, .3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.join(u' ').toStdString());
        SolfaMeasure m = bar({c.cell});
        for (const QString& code : c.codes)
            m.marks.append(mark(0, code, 0));
        const SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"1/4"_s));
        ASSERT_EQ(t.events.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.events[i].midi, c.pieces[i].midi);
            EXPECT_NEAR(t.events[i].start, c.pieces[i].start, 1e-12);
            EXPECT_NEAR(t.events[i].length, c.pieces[i].length, 1e-12);
            EXPECT_EQ(t.events[i].legato, c.pieces[i].legato);
            EXPECT_DOUBLE_EQ(t.events[i].gate, c.pieces[i].gate);
            // An accent applies to each piece made from the marked note: with tenuto, both the
            // short grace note and the main note have 0.6 * 1.1.
            EXPECT_DOUBLE_EQ(t.events[i].velocity, 0.6 * (c.codes.contains(u"tenuto"_s) ? 1.1 : 1.0));
        }
    }
}

TEST(SolfaTimelineEvents, legatoModeStartsOnTheMarkedBeatAndEndsAfterStaccato)
{
    SolfaMeasure m = bar({u"d|r|m|f"_s});
    // The legato mark opens a mode that lasts over the following beats. Staccato closes it only
    // after its own beat, so the third note is still joined, with a gate of 0.45, and the fourth
    // is the first to be detached.
    m.marks = {mark(0, u"legato"_s), mark(2, u"staccato"_s)};
    const SolfaTimeline t = SolfaTimeline::build(score({{m}}, u"4/4"_s));
    ASSERT_EQ(t.events.size(), 4u);
    EXPECT_TRUE(t.events[0].legato);
    EXPECT_TRUE(t.events[1].legato);
    EXPECT_TRUE(t.events[2].legato);
    EXPECT_DOUBLE_EQ(t.events[2].gate, 0.45);
    EXPECT_FALSE(t.events[3].legato);
}

TEST(SolfaTimelineChord, theChordUnderABeatLooksBackAcrossTiesInItsMeasureOnly)
{
    SolfaMeasure first = bar({u"d|-"_s, u"s|"_s, u"m|-"_s});
    SolfaMeasure second = bar({u"-|r"_s, u"d'|t"_s, u"|f"_s});
    // From this measure on d is 67, so d' is 79, r is 69 and t is 78, while the tenor's f is 72
    // less an octave, 60.
    second.keyChange = u"G"_s;
    // The third voice is a tenor, an octave down.
    const SolfaDoc doc = score({{first, second}}, u"2/4"_s, 3);
    // The first voice is tied back to d, the second rests and adds nothing, and the tenor is tied
    // back to m, 64 - 12 = 52. The pitches come in voice order, not sorted by height.
    EXPECT_EQ(SolfaTimeline::chordAt(doc, 0, 0, 1), (QList<int>{60, 52}));
    // The first voice opens the measure with a tie. The search does not go back into the previous
    // measure, so that voice is left out and just the second voice's d' remains.
    EXPECT_EQ(SolfaTimeline::chordAt(doc, 0, 1, 0), (QList<int>{79}));
    EXPECT_EQ(SolfaTimeline::chordAt(doc, 0, 1, 1), (QList<int>{69, 78, 60}));
    // Each index is tried one past its end and at -1; an outside position gives an empty chord.
    for (const auto& [s, m, b] : {std::tuple{1, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})
        EXPECT_TRUE(SolfaTimeline::chordAt(doc, s, m, b).isEmpty()) << s << ' ' << m << ' ' << b;
}

} // namespace
} // namespace sorel
