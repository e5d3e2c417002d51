// A projected score fitted to an output: systems broken again for the output's width, all measures flattened on
// one line, the played beat moved into those layouts, the dark palette, and the following on a virtual clock.
#include "core/models/scores/score_projection_layout.h"
#include "core/models/solfa/solfa_grid_layout.h"
#include "core/models/solfa/solfa_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace sorel;

namespace {

// Four voices in 3/4 over three systems of 6, 4 and 5 measures; measure 2 of system 0 holds a syllable too wide to
// share a narrow row, system 1 has an end marker and its own voice count of 3, and voice 0 sings two verses.
std::shared_ptr<SolfaDoc> hymn()
{
    auto doc = SolfaDoc::empty(QStringLiteral("Cantique"), QStringLiteral("3/4"), 4);
    doc->systems.clear();
    doc->tempo = 132;
    doc->author = QStringLiteral("J. Auteur");
    const QString notes[] = {QStringLiteral("d"), QStringLiteral("r.m"), QStringLiteral("s"), QStringLiteral("-"),
                             QStringLiteral("l,"), QStringLiteral("t,.d")};
    int k = 0;
    for (int count : {6, 4, 5}) {
        SolfaSystem system;
        for (int m = 0; m < count; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(4, 3);
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = notes[k++ % 6];
            system.measures.push_back(std::move(measure));
        }
        QList<QStringList> first;
        QList<QStringList> second;
        for (int m = 0; m < count; ++m) {
            first.append(QStringList{QStringLiteral("Gloi"), QStringLiteral("re"), QStringLiteral("à")});
            second.append(QStringList{QStringLiteral("Sei"), QStringLiteral("gneur"), QString()});
        }
        system.lyrics[0] = {first, second};
        doc->systems.push_back(std::move(system));
    }
    doc->systems[0].lyrics[0][0][2][0] = QStringLiteral("Alléluia-éternellement-pour-les-siècles");
    doc->systems[1].endMarker = QStringLiteral("Fin");
    doc->systems[1].voices = 3;
    doc->normalized();
    return doc;
}

double rowNeed(const QList<double>& widths, int from, int to)
{
    double sum = 0;
    for (int k = from; k < to; ++k)
        sum += 0.85 * widths[k];
    return sum;
}

} // namespace

TEST(ScoreProjectionLayout, TheUnitFollowsTheOutputWidthAndTheZoom)
{
    const ScoreProjectionUnit unit = ScoreProjectionUnit::of(1100, 1);
    EXPECT_DOUBLE_EQ(unit.unit, 1);
    EXPECT_DOUBLE_EQ(unit.margin, 40);
    EXPECT_DOUBLE_EQ(unit.rowWidth, 1100 - 80 - 26);
    EXPECT_DOUBLE_EQ(ScoreProjectionUnit::of(1920, 1.5).unit, 1920.0 / 1100 * 1.5);
    // The bar keeps the zoom within 0.4..3.0; an odd value from outside is clamped, never refused.
    EXPECT_DOUBLE_EQ(ScoreProjectionUnit::of(1100, 9).unit, 3);
    EXPECT_DOUBLE_EQ(ScoreProjectionUnit::of(1100, 0).unit, 0.4);

    auto doc = hymn();
    doc->key = QStringLiteral("Eb");
    doc->transpose = 2;
    EXPECT_EQ(scoreProjectionKeyText(*doc), QStringLiteral("Do = F   3/4"));

    EXPECT_EQ(scorePageKey(QStringLiteral("s1"), 7, 1.74545, 1633.6), QStringLiteral("s1|7|1.745|1634"));
    EXPECT_EQ(scoreLineGeometryKey(QStringLiteral("s1"), 7, 4.2), QStringLiteral("s1|7|4.200"));
}

TEST(ScoreProjectionLayout, RebreakingPutsEveryMeasureInOneRowInOrderAsManyAsFit)
{
    const auto doc = hymn();
    for (const int width : {1920, 1280, 800})
        for (const double zoom : {1.0, 1.5}) {
            SCOPED_TRACE(std::to_string(width) + " px at " + std::to_string(zoom));
            const ScoreProjectionUnit unit = ScoreProjectionUnit::of(width, zoom);
            const ScorePageLayout page = rebreakScore(QStringLiteral("s1"), 3, doc, unit.unit, unit.rowWidth);
            EXPECT_EQ(page.key, scorePageKey(QStringLiteral("s1"), 3, unit.unit, unit.rowWidth));
            ASSERT_EQ(page.rowBreaks.size(), doc->systems.size());
            int row = 0;
            for (int s = 0; s < int(doc->systems.size()); ++s) {
                const SolfaSystem& system = doc->systems[std::size_t(s)];
                const ScoreRowBreak& breaks = page.rowBreaks[std::size_t(s)];
                const QList<double> widths = solfaLineWidths(*doc, s, unit.unit);
                EXPECT_EQ(breaks.firstRow, row);
                ASSERT_FALSE(breaks.cuts.isEmpty());
                EXPECT_EQ(breaks.cuts.first(), 0);
                const int count = int(system.measures.size());
                for (int j = 0; j < int(breaks.cuts.size()); ++j) {
                    const int from = breaks.cuts[j];
                    const int to = j + 1 < int(breaks.cuts.size()) ? breaks.cuts[j + 1] : count;
                    ASSERT_LT(from, to) << "an empty row";
                    const SolfaSystem& piece = page.doc->systems[std::size_t(row + j)];
                    ASSERT_EQ(int(piece.measures.size()), to - from);
                    for (int m = from; m < to; ++m)
                        EXPECT_EQ(piece.measures[std::size_t(m - from)].id, system.measures[std::size_t(m)].id);
                    // A row fits unless it is one measure too wide alone; the next measure would not have fitted.
                    if (to - from > 1) {
                        EXPECT_LE(rowNeed(widths, from, to), unit.rowWidth);
                    }
                    if (to < count) {
                        EXPECT_GT(rowNeed(widths, from, to + 1), unit.rowWidth);
                    }
                    if (breaks.cuts.size() == 1) {
                        EXPECT_EQ(piece.id, system.id);
                    } else {
                        EXPECT_EQ(piece.id, system.id + u'#' + QString::number(j));
                        // Syllables travel with their measures; the end marker only ends the system.
                        EXPECT_EQ(piece.lyrics.at(0)[1], system.lyrics.at(0)[1].mid(from, to - from));
                        EXPECT_EQ(piece.endMarker, to == count ? system.endMarker : QString());
                        EXPECT_EQ(piece.voices, system.voices);
                    }
                }
                row += int(breaks.cuts.size());
            }
            EXPECT_EQ(int(page.doc->systems.size()), row);
            EXPECT_EQ(page.measureLabels, page.doc->measureLabels());
            EXPECT_EQ(page.typicalNeed, solfaTypicalSystemNeed(*page.doc));
            EXPECT_EQ(page.doc->tempo, 132);
            EXPECT_EQ(page.doc->author, QStringLiteral("J. Auteur"));
        }

    // At 800 px and zoom 1.5 the systems are cut, and the too-wide measure stands alone in its row.
    const ScoreProjectionUnit narrow = ScoreProjectionUnit::of(800, 1.5);
    const ScorePageLayout page = rebreakScore(QStringLiteral("s1"), 3, doc, narrow.unit, narrow.rowWidth);
    EXPECT_GT(page.doc->systems.size(), doc->systems.size());
    EXPECT_TRUE(page.rowBreaks[0].cuts.contains(2) && page.rowBreaks[0].cuts.contains(3))
        << page.rowBreaks[0].cuts.size();
    // At 1920 px and zoom 1 every system fits and keeps its id.
    const ScoreProjectionUnit wide = ScoreProjectionUnit::of(1920, 1);
    const auto roomy = hymn();
    roomy->systems[0].lyrics[0][0][2][0] = QStringLiteral("lu");
    const ScorePageLayout whole = rebreakScore(QStringLiteral("s1"), 3, roomy, wide.unit, wide.rowWidth);
    ASSERT_EQ(whole.doc->systems.size(), roomy->systems.size());
    for (std::size_t s = 0; s < roomy->systems.size(); ++s)
        EXPECT_EQ(whole.doc->systems[s].id, roomy->systems[s].id);
}

TEST(ScoreProjectionLayout, FlatteningMergesLyricsKeepsStylesAndTheScoresTempo)
{
    auto doc = hymn();
    // Verses only in systems 0 and 2: system 0 sings one verse, system 2 two, the second labelled there.
    doc->systems[0].lyrics[0].removeLast();
    doc->systems[1].lyrics.clear();
    doc->systems[2].verseStyles[0] = {SolfaVerseStyle{}, SolfaVerseStyle{QStringLiteral("Réf."), false}};
    doc->systems[0].verseStyles[0] = {SolfaVerseStyle{std::nullopt, true}};
    doc->systems[1].measures[1].bc = 2;
    doc->normalized();

    const ScoreLineLayout line = flattenScore(QStringLiteral("s1"), 4, *doc);
    EXPECT_EQ(line.key, QStringLiteral("s1|4"));
    EXPECT_EQ(line.lineStarts, (QList<int>{0, 6, 10}));
    ASSERT_EQ(line.doc->systems.size(), 1u);
    const SolfaSystem& flat = line.doc->systems[0];
    ASSERT_EQ(flat.measures.size(), 15u);
    EXPECT_EQ(line.doc->mesPerSys, 15);
    EXPECT_EQ(line.doc->tempo, 132) << "the line's cursor glides at the score's tempo";
    EXPECT_FALSE(flat.voices);
    EXPECT_TRUE(flat.endMarker.isEmpty());
    EXPECT_EQ(line.measureLabels, line.doc->measureLabels().value(0));

    ASSERT_EQ(flat.lyrics.size(), 1u);
    const SolfaVerses& verses = flat.lyrics.at(0);
    ASSERT_EQ(verses.size(), 2);
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(verses[j].size(), 15);
        for (int m = 0; m < 15; ++m) {
            const QStringList& syllables = verses[j][m];
            EXPECT_EQ(syllables.size(), flat.measures[std::size_t(m)].beatCount(3)) << m;
            const bool sung = m >= 10 || (j == 0 && m < 6);
            if (!sung) {
                EXPECT_EQ(syllables, QStringList(syllables.size())) << m;
            }
        }
    }
    EXPECT_EQ(verses[0][0], doc->systems[0].lyrics.at(0)[0][0]);
    EXPECT_EQ(verses[1][11], doc->systems[2].lyrics.at(0)[1][1]);
    EXPECT_EQ(verses[1][7].size(), 2) << "the two-beat measure gets two empty syllables";

    // Each row takes the first style that labels it or sets it bold.
    EXPECT_EQ(flat.verseStyle(0, 0), (SolfaVerseStyle{std::nullopt, true}));
    EXPECT_EQ(flat.verseStyle(0, 1), (SolfaVerseStyle{QStringLiteral("Réf."), false}));
}

TEST(ScoreProjectionLayout, TheLineScaleLeavesRoomUnderTheHeader)
{
    const auto doc = hymn();
    const ScoreLineLayout line = flattenScore(QStringLiteral("s1"), 4, *doc);
    const double a = 1920.0 / 1100;
    const double natural = SolfaGridLayout::heightOf(*line.doc, 0, 2.4 * a);
    // Tall enough: 2.4a. Short: 90 % of what is left under the header and the margin.
    EXPECT_DOUBLE_EQ(scoreLineScale(*line.doc, a, 3000, true), 2.4 * a);
    const double e = 400 - 50 * a - 24 * a;
    const double scale = scoreLineScale(*line.doc, a, 400, true);
    EXPECT_LT(scale, 2.4 * a);
    EXPECT_NEAR(SolfaGridLayout::heightOf(*line.doc, 0, scale), 0.9 * e, 0.02 * natural);
    // Without the header more height is left; a window too small keeps 2.4a.
    EXPECT_GT(scoreLineScale(*line.doc, a, 400, false), scale);
    EXPECT_DOUBLE_EQ(scoreLineScale(*line.doc, a, 50, true), 2.4 * a);
}

TEST(ScoreProjectionLayout, ABeatFindsItsRowOrNone)
{
    // System 0 in rows 0..2 cut at measures 0, 3, 5; system 1 whole in row 3.
    const std::vector<ScoreRowBreak> breaks{{0, {0, 3, 5}}, {3, {0}}};
    struct Case {
        const char* name;
        ScoreBeat beat;
        std::optional<ScoreBeat> expected;
    };
    const Case cases[] = {
        {"first measure of a row", {0, 3, 1}, ScoreBeat{1, 0, 1}},
        {"middle measure of a row", {0, 4, 2}, ScoreBeat{1, 1, 2}},
        {"last measure of the first row", {0, 2, 0}, ScoreBeat{0, 2, 0}},
        {"last row of a system", {0, 6, 0}, ScoreBeat{2, 1, 0}},
        {"an uncut system", {1, 2, 3}, ScoreBeat{3, 2, 3}},
        {"system beyond the rows", {2, 0, 0}, std::nullopt},
        {"negative system", {-1, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreRowPlace(breaks, c.beat), c.expected) << c.name;

    EXPECT_EQ(scoreLinePlace({0, 6, 10}, {2, 1, 2}), (ScoreBeat{0, 11, 2}));
    EXPECT_EQ(scoreLinePlace({0, 6, 10}, {3, 0, 0}), std::nullopt);

    EXPECT_EQ(scoreLineSpan({100, 50, 80}, 30, 1), (ScoreLineSpan{130, 180, 80}));
    EXPECT_EQ(scoreLineSpan({100, 50, 80}, 30, 2), (ScoreLineSpan{180, 260, 0}));
    EXPECT_EQ(scoreLineSpan({100, 50, 80}, 30, 3), std::nullopt);
}

TEST(ScoreProjectionLayout, TheDarkPaletteInvertsLightnessAndKeepsHue)
{
    EXPECT_EQ(scoreDarkColor(QColor(Qt::white)), QColor(Qt::black));
    EXPECT_EQ(scoreDarkColor(QColor(Qt::black)), QColor(Qt::white));
    const QColor accent(0xFF2B5BCF);
    const QColor dark = scoreDarkColor(accent);
    EXPECT_NEAR(dark.hslHue(), accent.hslHue(), 8);
    EXPECT_GT(dark.lightness(), accent.lightness());
    EXPECT_EQ(scoreDarkColor(QColor(10, 20, 30, 77)).alpha(), 77);
}

namespace {

struct VirtualClock {
    std::int64_t ms = 1'000'000;
    ScoreFollower::Now now()
    {
        return [this] { return ms; };
    }
};

ProjectedScore playedAt(std::optional<ScoreBeat> beat, std::int64_t rev = 1)
{
    ProjectedScore score;
    score.id = QStringLiteral("s1");
    score.rev = rev;
    score.beat = beat;
    return score;
}

using Kind = ScoreFollowStep::Kind;

} // namespace

TEST(ScoreFollower, NewValuesAreFollowedWhenTheirBeatModeOrZoomMoves)
{
    VirtualClock clock;
    ScoreFollower follower(clock.now());
    const ProjectedScore first = playedAt(ScoreBeat{0, 0, 0});
    EXPECT_EQ(follower.observe(std::nullopt, first), true);
    EXPECT_EQ(follower.observe(std::nullopt, playedAt(std::nullopt)), std::nullopt);

    ProjectedScore dark = first;
    dark.dark = true;
    dark.header = false;
    EXPECT_EQ(follower.observe(first, dark), std::nullopt) << "dark or header alone scrolls nothing";
    ProjectedScore zoomed = first;
    zoomed.zoom = 1.5;
    EXPECT_EQ(follower.observe(first, zoomed), false);
    ProjectedScore line = first;
    line.mode = ScoreProjectionMode::line;
    EXPECT_EQ(follower.observe(first, line), false);
    EXPECT_EQ(follower.observe(first, playedAt(ScoreBeat{0, 1, 0})), false);
    EXPECT_EQ(follower.observe(first, playedAt(ScoreBeat{1, 0, 0})), true);
    EXPECT_EQ(follower.observe(playedAt(std::nullopt), first), true);
}

TEST(ScoreFollower, ThePeriodIsLearnedSmoothedAndForgottenAfterAGap)
{
    VirtualClock clock;
    ScoreFollower follower(clock.now());
    const int tempo = 120;
    follower.page(std::nullopt, true, tempo);
    EXPECT_FALSE(follower.beatPeriod()) << "the first step has nothing to measure";
    clock.ms += 500;
    follower.page(std::nullopt, false, tempo);
    ASSERT_TRUE(follower.beatPeriod());
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.5);
    clock.ms += 1000;
    follower.page(std::nullopt, false, tempo);
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.6 * 0.5 + 0.4 * 1.0);

    // A step 0.1 s after the previous one changes nothing, but restarts the clock.
    clock.ms += 100;
    follower.page(std::nullopt, false, tempo);
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.7);
    clock.ms += 500;
    follower.page(std::nullopt, false, tempo);
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.6 * 0.7 + 0.4 * 0.5);

    // A gap of 5 s: the memory is forgotten, the tempo gives the period again.
    follower.page(ScorePageBeat{2, true, 1, true}, false, tempo);
    ASSERT_EQ(follower.nextRevealedRow(), 2);
    clock.ms += 5000;
    follower.page(std::nullopt, false, tempo);
    EXPECT_FALSE(follower.beatPeriod());
    EXPECT_FALSE(follower.nextRevealedRow());
}

TEST(ScoreFollower, RowsAreRevealedAloneOrWithTheNextOneOncePerRow)
{
    VirtualClock clock;
    ScoreFollower follower(clock.now());
    // Row 0, first beat: revealed alone.
    EXPECT_EQ(follower.page(ScorePageBeat{0, false, 3, true}, true, 120), (ScoreFollowStep{Kind::reveal, 0, 0, 700}));
    clock.ms += 500;
    EXPECT_EQ(follower.page(ScorePageBeat{0, false, 2, true}, false, 120), ScoreFollowStep{});
    clock.ms += 500;
    // The last measure of row 0 with 2 beats left at 0.5 s a beat: 1000 ms, held to the lower limit.
    EXPECT_EQ(follower.page(ScorePageBeat{0, true, 2, true}, false, 120), (ScoreFollowStep{Kind::reveal, 0, 1, 1200}));
    EXPECT_EQ(follower.nextRevealedRow(), 0);
    clock.ms += 500;
    EXPECT_EQ(follower.page(ScorePageBeat{0, true, 1, true}, false, 120), ScoreFollowStep{}) << "once per row";
    clock.ms += 500;
    // Row 1 comes: revealed alone, then its last measure with 8 beats left at 0.5 s reveals row 2 over 3500 ms.
    EXPECT_EQ(follower.page(ScorePageBeat{1, false, 3, true}, false, 120), (ScoreFollowStep{Kind::reveal, 1, 1, 700}));
    EXPECT_EQ(follower.lastRow(), 1);
    clock.ms += 500;
    EXPECT_EQ(follower.page(ScorePageBeat{1, true, 8, true}, false, 120), (ScoreFollowStep{Kind::reveal, 1, 2, 3500}));
    // The last row has no row below to reveal.
    clock.ms += 500;
    EXPECT_EQ(follower.page(ScorePageBeat{3, true, 2, false}, false, 120), (ScoreFollowStep{Kind::reveal, 3, 3, 700}));
    EXPECT_EQ(follower.nextRevealedRow(), 1);
    // Line mode always follows the line and learns the period the same way.
    clock.ms += 400;
    EXPECT_EQ(follower.line(120), (ScoreFollowStep{Kind::followLine, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.6 * 0.5 + 0.4 * 0.4);
}

TEST(ScoreFollower, AStopForgetsThePlaySoTheNextTempoIsLearnedAfresh)
{
    VirtualClock clock;
    ScoreFollower follower(clock.now());
    ProjectedScore previous = playedAt(ScoreBeat{0, 0, 0});
    follower.observe(std::nullopt, previous);
    for (int b = 0; b < 4; ++b) {
        follower.page(ScorePageBeat{0, true, 3 - b, true}, b == 0, 120);
        clock.ms += 500;
    }
    ASSERT_DOUBLE_EQ(*follower.beatPeriod(), 0.5);
    ASSERT_EQ(follower.nextRevealedRow(), 0);

    // Stopped, then played again 1 s later at 0.25 s a beat: the old period is not mixed in.
    const ProjectedScore stopped = playedAt(std::nullopt);
    EXPECT_EQ(follower.observe(previous, stopped), std::nullopt);
    EXPECT_FALSE(follower.beatPeriod());
    EXPECT_FALSE(follower.nextRevealedRow());
    EXPECT_FALSE(follower.clockRunning());
    clock.ms += 1000;
    const ProjectedScore again = playedAt(ScoreBeat{0, 0, 0});
    ASSERT_EQ(follower.observe(stopped, again), true);
    follower.page(ScorePageBeat{0, false, 3, true}, true, 240);
    EXPECT_FALSE(follower.beatPeriod()) << "the first beat of a play measures nothing";
    clock.ms += 250;
    follower.page(ScorePageBeat{0, true, 2, true}, false, 240);
    EXPECT_DOUBLE_EQ(*follower.beatPeriod(), 0.25);

    // A new revision forgets too, even while a beat is set.
    follower.observe(again, playedAt(ScoreBeat{0, 1, 0}, 2));
    EXPECT_FALSE(follower.beatPeriod());
    EXPECT_FALSE(follower.nextRevealedRow());
}

// After an edit the other systems' rows are lent by the previous layout, which gives what breaking the whole score
// gives; only the edited system's rows and the last row take the new generation, so only their grids repaint. A
// new width or changed score fields lend nothing.
TEST(ScoreProjectionLayout, ReBreakingAfterAnEditLendsTheOtherSystemsRows)
{
    const auto doc = hymn();
    const ScoreProjectionUnit unit = ScoreProjectionUnit::of(800, 1.5);
    const ScorePageLayout first = rebreakScore(QStringLiteral("s1"), 3, doc, unit.unit, unit.rowWidth);
    EXPECT_EQ(first.generation, 0);
    ASSERT_EQ(first.rowRevisions, std::vector<int>(first.doc->systems.size(), 0));

    // One character for another: the needs, hence the typical need, stay.
    const auto edited = doc->copy();
    edited->systems[1].measures[0].beats[0][0] = QStringLiteral("f");
    const ScorePageLayout second = rebreakScore(QStringLiteral("s1"), 4, edited, unit.unit, unit.rowWidth, &first);
    const ScorePageLayout whole = rebreakScore(QStringLiteral("s1"), 4, edited, unit.unit, unit.rowWidth);
    EXPECT_EQ(second.doc->toJson(), whole.doc->toJson());
    EXPECT_EQ(second.rowBreaks, whole.rowBreaks);
    EXPECT_EQ(second.measureLabels, whole.measureLabels);
    EXPECT_EQ(second.rowNeeds, whole.rowNeeds);
    EXPECT_EQ(second.typicalNeed, whole.typicalNeed);
    EXPECT_EQ(second.generation, 1);
    const int rows = int(second.rowRevisions.size());
    const ScoreRowBreak& edit = second.rowBreaks[1];
    for (int r = 0; r < rows; ++r) {
        const bool touched = (r >= edit.firstRow && r < edit.firstRow + int(edit.cuts.size())) || r == rows - 1;
        EXPECT_EQ(second.rowRevisions[std::size_t(r)], touched ? 1 : 0) << "row " << r;
    }

    const ScoreProjectionUnit wider = ScoreProjectionUnit::of(1280, 1.5);
    const ScorePageLayout resized = rebreakScore(QStringLiteral("s1"), 4, edited, wider.unit, wider.rowWidth, &second);
    EXPECT_EQ(resized.rowRevisions, std::vector<int>(resized.doc->systems.size(), 2));
    const auto transposed = edited->copy();
    transposed->transpose = 3;
    const ScorePageLayout moved = rebreakScore(QStringLiteral("s1"), 5, transposed, unit.unit, unit.rowWidth, &second);
    EXPECT_EQ(moved.rowRevisions, std::vector<int>(moved.doc->systems.size(), 2));
    EXPECT_EQ(moved.doc->toJson(), rebreakScore(QStringLiteral("s1"), 5, transposed, unit.unit, unit.rowWidth).doc->toJson());
}
