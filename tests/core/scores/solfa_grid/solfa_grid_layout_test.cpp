// The grid of one sol-fa system: row heights, how measures, beats and the filler share the width, the height known
// before building, line widths, the cells under a point, the playing cursor's rectangles and the drawn marks.
#include "core/models/solfa/solfa_grid_layout.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace sorel;

namespace {

// A score of `voices` voices whose only system holds `measures` empty measures of the time's beats.
SolfaDoc score(const QString& time, int voices, int measures = 1)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names << defaultSolfaVoiceName(v);
    SolfaDoc doc(time, names);
    SolfaSystem system;
    for (int m = 0; m < measures; ++m)
        system.measures.push_back(SolfaMeasure::empty(voices, beatsOfTime(time)));
    doc.systems.push_back(std::move(system));
    doc.normalized();
    return doc;
}

// Hiding the labels removes the label column, so the expected widths in the tests need no offset
// for it. Passing `typical` fixes the need that the system is compared with when the filler is
// sized.
SolfaGridOptions plain(double scale, std::optional<double> typical = {})
{
    SolfaGridOptions options;
    options.scale = scale;
    options.showLabels = false;
    // Without a typical need of its own, a one-system score is its own typical system: no filler.
    options.typicalNeed = typical;
    return options;
}

// Row 0 is a voice row in the scores measured here, so the result is the width of a beat as the
// notes see it.
double beatWidth(const SolfaGridLayout& layout, int measure, int beat, double width)
{
    return layout.cellRect(0, measure, beat, width).width();
}

} // namespace

TEST(SolfaGridLayout, BeatWidthsAndRowHeightsFollowTheNeedsAtEveryZoom)
{
    struct Case {
        const char* name;
        QString time;
        QStringList cells;
        // Syllables of verse 0 of voice 0, and an empty verse 1 when set.
        QStringList syllables;
        bool emptyVerse;
        // Round(10 x need) of each beat at scale 1.
        std::vector<double> weights;
    };
    // A beat's need has a floor of 16.5 = 1.5 x 11, hence the many weights of 165. A lone "d"
    // needs 11 x 0.52 + 0.55 x 11 + 4 = 15.77 and is raised to it. "Glo" needs 23.16, but spreads
    // it over its own beat and the empty one after it, so both stay at the floor.
    const Case cases[] = {
        {"one beat", QStringLiteral("1/4"), {QStringLiteral("d")}, {}, false, {165}},
        // 6 x 11 x 0.52 + 0.55 x 11 + 4 = 44.37 for the second beat.
        {"two beats", QStringLiteral("2/4"), {QStringLiteral("d"), QStringLiteral("d.r.m.")}, {}, false, {165, 444}},
        // (12 x 11 x 0.52 + 6) / 4 = 18.66 on each beat the syllable spans.
        {"long syllable over four beats", QStringLiteral("4/4"), {}, {QStringLiteral("Magnificatus"), {}, {}, {}},
            false, {187, 187, 187, 187}},
        {"six beats, an empty verse", QStringLiteral("6/8"), {QStringLiteral("s"), {}, {}, QStringLiteral("m")},
            {QStringLiteral("Glo"), {}, QStringLiteral("ri"), QStringLiteral("a"), {}, {}}, true,
            // "ri" alone on its beat: 2 x 11 x 0.52 + 6 = 17.44.
            {165, 165, 174, 165, 165, 165}},
    };
    for (const Case& c : cases) {
        // The weights are the same at every scale; zooming changes only the inset and the row
        // heights.
        for (double scale : {0.5, 1.0, 2.5}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            SolfaDoc doc = score(c.time, 1);
            SolfaMeasure& measure = doc.systems[0].measures[0];
            for (int b = 0; b < c.cells.size(); ++b)
                measure.beats[0][b] = c.cells[b];
            // Lyrics nest as voice, verse, measure, beat: this is one verse holding one measure of
            // syllables.
            if (!c.syllables.isEmpty())
                doc.systems[0].lyrics[0] = {{c.syllables}};
            // The second verse has a blank string on each beat. It must still get its own row, yet
            // leave the beat widths unchanged.
            if (c.emptyVerse)
                doc.systems[0].lyrics[0].append(QList<QStringList>{QStringList(c.syllables.size())});
            doc.normalized();
            const SolfaGridLayout layout(doc, 0, plain(scale));

            const double width = 1000;
            // A measure keeps 3 px of inset on each side, scaled with the zoom, and its beats
            // share what remains.
            const double inner = width - 6 * scale;
            const double total = std::accumulate(c.weights.begin(), c.weights.end(), 0.0);
            ASSERT_EQ(layout.beatCount(0), int(c.weights.size()));
            // For "two beats" at scale 1, the inner 994 px are split 165 to 444, which gives about
            // 269.3 and 724.7 px.
            for (int b = 0; b < int(c.weights.size()); ++b)
                EXPECT_NEAR(beatWidth(layout, 0, b, width), inner * c.weights[std::size_t(b)] / total, 1e-9) << b;

            // `n` is the note size in pixels at this zoom, and row heights are multiples of it.
            const double n = 11 * 1.3 * scale;
            const int verses = c.syllables.isEmpty() ? 0 : (c.emptyVerse ? 2 : 1);
            ASSERT_EQ(layout.rows().size(), std::size_t(1 + verses));
            EXPECT_DOUBLE_EQ(layout.rows()[0].height, 1.5 * n);
            for (int v = 1; v <= verses; ++v)
                EXPECT_DOUBLE_EQ(layout.rows()[std::size_t(v)].height, 1.6 * n);
            // The 16 px strip above the rows scales too. With two verses at scale 1 the height is
            // 16 + 21.45 + 2 x 22.88 = 83.21.
            EXPECT_DOUBLE_EQ(layout.height(), 16 * scale + 1.5 * n + verses * 1.6 * n);
            // The height computed without building a layout has to match the built one exactly, or
            // space reserved in advance would not fit the system.
            EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, scale), layout.height());
        }
    }
}

TEST(SolfaGridLayout, OptionalRowsAndTheEditingFactors)
{
    SolfaDoc doc = score(QStringLiteral("4/4"), 4, 2);
    doc.systems[0].lyrics[0] = {{QStringList(4), QStringList(4)}};
    doc.normalized();
    const double n = 11 * 1.3;
    // Four voices and one verse under voice 0, read-only.
    EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, 1), 4 * 1.5 * n + 1.6 * n + 16);
    // Editing makes voice rows 1.85 n and verse rows 1.9 n high so there is more room to type,
    // while the strip keeps its 16 px per unit of scale.
    EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, 2, true), 4 * 1.85 * 2 * n + 1.9 * 2 * n + 32);

    // An articulation or ornament mark stays in its cell; a voiceless mark outside the table makes the marks row.
    SolfaMeasure& second = doc.systems[0].measures[1];
    second.marks.append(SolfaMark{1, QStringLiteral("staccato"), std::nullopt, std::nullopt});
    EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, 1), 4 * 1.5 * n + 1.6 * n + 16);
    second.marks.append(SolfaMark{2, QStringLiteral("inconnu"), std::nullopt, std::nullopt});
    EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, 1), 4 * 1.5 * n + 1.6 * n + 16 + 15);
    // One chord anywhere adds the chord row to every measure.
    second.chords[3] = QStringLiteral("G7");
    const double expected = 4 * 1.5 * n + 1.6 * n + 16 + 15 + 1.25 * n;
    EXPECT_DOUBLE_EQ(SolfaGridLayout::heightOf(doc, 0, 1), expected);
    const SolfaGridLayout layout(doc, 0, plain(1));
    EXPECT_DOUBLE_EQ(layout.height(), expected);
    EXPECT_DOUBLE_EQ(layout.rowsTop(), 16 + 15 + 1.25 * n);
    // The only chord is in the second measure, yet the first beat of the first measure has a chord
    // rectangle as well, because the row is reserved across the whole system.
    EXPECT_FALSE(layout.chordRect(0, 0, 800).isEmpty());
    // From the top come the marks row (0 to 15), the strip (15 to 31), the chord row (31 to
    // 48.875) and then the voice rows.
    EXPECT_DOUBLE_EQ(layout.stripRect(0, 800).top(), 15);
}

TEST(SolfaGridLayout, FillerBracesAndExplicitWidthsShareTheArea)
{
    SolfaDoc doc = score(QStringLiteral("4/4"), 2, 2);
    doc.brace = true;
    // Two measures of four empty beats, each at the floor of 16.5, need 132 in all.
    const double need = 8 * 16.5;

    // Beat needs half the typical need: the measures take two thirds of the measure area, the rest stays blank.
    SolfaGridOptions options = plain(1, 2 * need);
    options.showLabels = true;
    const SolfaGridLayout filled(doc, 0, options);
    const double width = 926;
    // The label column takes 26 px and the two braces 9 px each, which leaves 882 px for measures
    // and filler.
    const double area = width - 26 - 2 * 9;
    // The filler weighs 660 against 1320 for the eight beats of 165, so the measures get 1320 /
    // 1980 = 2/3 of the area, or 588 px.
    EXPECT_DOUBLE_EQ(filled.fillerWeight(), 10 * 0.25 * 2 * need);
    EXPECT_NEAR(filled.measureRect(1, width).right() - filled.measureRect(0, width).left(), area * 2 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(filled.measureRect(0, width).left(), 26 + 9);
    EXPECT_DOUBLE_EQ(filled.braceRect(false, width).left(), 26);
    // The right brace closes the last measure, at 26 + 9 + 588 = 623, and not the far edge of the
    // system; the blank filler lies beyond it.
    EXPECT_NEAR(filled.braceRect(true, width).left(), 26 + 9 + area * 2 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(filled.braceRect(true, width).height(), filled.rowsHeight());

    // Given widths: no brace, no filler, equal beats, measures in proportion to the widths.
    options.widths = QList<double>{100, 300};
    const SolfaGridLayout line(doc, 0, options);
    EXPECT_FALSE(line.braced());
    EXPECT_DOUBLE_EQ(line.fillerWeight(), 0);
    // 426 is the 26 px label column plus 100 + 300, so each measure gets exactly its given width.
    // Inside the second one, four equal beats share 300 - 6 px, 73.5 each.
    EXPECT_NEAR(line.measureRect(1, 426).width(), 300, 1e-9);
    EXPECT_NEAR(beatWidth(line, 1, 0, 426), (300 - 6) / 4.0, 1e-9);
    EXPECT_NEAR(beatWidth(line, 1, 3, 426), (300 - 6) / 4.0, 1e-9);
}

TEST(SolfaGridLayout, LineWidthsTakeTheWidestBeatOfEachMeasure)
{
    SolfaDoc doc = score(QStringLiteral("3/4"), 2, 2);
    doc.systems[0].measures[0].beats[1][2] = QStringLiteral("d.r.m.f");
    doc.systems[0].lyrics[1] = {{QStringList(3), QStringList{{}, QStringLiteral("bénédiction"), {}}}};
    doc.systems[0].measures[1].chords[0] = QStringLiteral("Am7/G");
    doc.normalized();
    for (double scale : {0.5, 1.0, 2.5}) {
        const double n = 11 * 1.3 * scale;
        const QList<double> widths = solfaLineWidths(doc, 0, scale);
        ASSERT_EQ(widths.size(), 2);
        // The text estimate is characters times `n` times a factor per kind: 0.66 for notes, 0.58
        // for syllables and 0.62 for chords. An empty beat still counts 1.7 n.
        const double first = std::max(1.7 * n, 7 * n * 0.66);
        const double second = std::max({1.7 * n, 11 * n * 0.58, 5 * n * 0.62});
        // Every beat is as wide as the widest one, hence the factor 3. At scale 1 the seven
        // characters of "d.r.m.f" give 66.066, plus 7.865 and 4 makes 77.931, so the measure is
        // 239.793 wide. The 4 px stay fixed at every zoom, unlike the inset.
        EXPECT_DOUBLE_EQ(widths[0], 3 * (first + 0.55 * n + 4) + 6 * scale);
        EXPECT_DOUBLE_EQ(widths[1], 3 * (second + 0.55 * n + 4) + 6 * scale);
    }
}

TEST(SolfaGridLayout, EveryCellOfAFourVoiceSystemAnswersAtItsCentreAndEdges)
{
    SolfaDoc doc = score(QStringLiteral("3/4"), 4, 3);
    doc.brace = true;
    // One long cell makes the beats of the middle measure uneven, so the lookup cannot pass by
    // assuming equal widths.
    doc.systems[0].measures[1].beats[2][1] = QStringLiteral("d.r.m.f.s");
    doc.systems[0].lyrics[1] = {{QStringList(3), QStringList(3), QStringList(3)}};
    doc.normalized();
    // A typical need of three times the system's own leaves blank width after the measures.
    SolfaGridOptions options = plain(1.2, 3 * solfaSystemNeed(doc, 0));
    options.showLabels = true;
    const SolfaGridLayout layout(doc, 0, options);
    const double width = 900;
    ASSERT_EQ(layout.rows().size(), 5u);
    for (int r = 0; r < 5; ++r)
        for (int m = 0; m < 3; ++m)
            for (int b = 0; b < 3; ++b) {
                SCOPED_TRACE(std::to_string(r) + " " + std::to_string(m) + " " + std::to_string(b));
                const QRectF cell = layout.cellRect(r, m, b, width);
                const SolfaGridCell expected{r, m, b};
                // A cell owns its left and top edges but not its right and bottom ones, so those
                // two are probed just inside.
                const double in = 0.01;
                for (QPointF point : {cell.center(), QPointF(cell.left(), cell.center().y()),
                         QPointF(cell.right() - in, cell.center().y()), QPointF(cell.center().x(), cell.top()),
                         QPointF(cell.center().x(), cell.bottom() - in)})
                    EXPECT_EQ(layout.cellOf(point, width), expected);
            }

    const QRectF first = layout.cellRect(0, 0, 0, width);
    const QRectF last = layout.cellRect(4, 2, 2, width);
    const double midRow = first.center().y();
    // The strip, the label column, the left brace, a measure's inset, beyond the last beat, below the last row.
    EXPECT_EQ(layout.cellOf(QPointF(first.center().x(), layout.rowsTop() - 1), width), std::nullopt);
    EXPECT_EQ(layout.cellOf(QPointF(10, midRow), width), std::nullopt);
    EXPECT_EQ(layout.cellOf(QPointF(26 * 1.2 + 5, midRow), width), std::nullopt);
    EXPECT_EQ(layout.cellOf(QPointF(first.left() - 1, midRow), width), std::nullopt);
    EXPECT_EQ(layout.cellOf(QPointF(last.right() + 1, last.center().y()), width), std::nullopt);
    // The exact bottom of the last row is already outside, which confirms the half-open edges.
    EXPECT_EQ(layout.cellOf(QPointF(last.center().x(), last.bottom()), width), std::nullopt);
    EXPECT_EQ(layout.cellOf(QPointF(width - 5, midRow), width), std::nullopt);
}

TEST(SolfaGridLayout, PlayingCursorRectanglesStopAtTheLastVoiceRow)
{
    SolfaDoc doc = score(QStringLiteral("4/4"), 2, 2);
    // Lyrics above voice 0 are covered, verses under the last voice are not.
    doc.systems[0].lyrics[0] = {{QStringList(4), QStringList(4)}};
    doc.systems[0].lyrics[1] = {{QStringList(4), QStringList(4)}};
    doc.systems[0].lyricsAbove = true;
    doc.normalized();
    // Passing the system's own need as the typical one leaves no filler, so the measures use the
    // full width.
    const SolfaGridLayout layout(doc, 0, plain(1, solfaSystemNeed(doc, 0)));
    const double width = 700;
    ASSERT_EQ(layout.rows().size(), 4u);
    const QRectF measure = layout.rowsBlockRect(1, width);
    // This overload takes a measure and a beat and returns the cursor's rectangle, whereas the one
    // taking a point returns the cell under it.
    const QRectF beat0 = layout.cellOf(1, 0, width);
    // The first beat starts right at the 3 px inset, and the cursor reaches 2 px to its left.
    EXPECT_DOUBLE_EQ(beat0.left(), measure.left() + 3 - 2);
    const QRectF cell2 = layout.cellRect(0, 1, 2, width);
    const QRectF beat2 = layout.cellOf(1, 2, width);
    // Later beats begin with a lead of 0.55 n, 7.865 px here. The cursor skips it, less the same 2
    // px, so it frames the notes.
    EXPECT_DOUBLE_EQ(beat2.left(), cell2.left() + 0.55 * 11 * 1.3 - 2);
    EXPECT_DOUBLE_EQ(beat2.right(), cell2.right());
    EXPECT_DOUBLE_EQ(beat2.top(), layout.rowsTop() + 1);
    // The rows run: verse of voice 0, voice 0, voice 1, verse of voice 1. Index 2 is therefore the
    // last voice, and the cursor ends 2 px above its bottom edge.
    const SolfaGridRow& lastVoice = layout.rows()[2];
    EXPECT_FALSE(lastVoice.row.verse);
    EXPECT_DOUBLE_EQ(beat2.bottom(), lastVoice.top + lastVoice.height - 2);
    // Measure 2 and beat 4 are one past the end, and both give a null rectangle instead of a
    // clamped one.
    EXPECT_TRUE(layout.cellOf(2, 0, width).isNull());
    EXPECT_TRUE(layout.cellOf(1, 4, width).isNull());
}

TEST(SolfaGridLayout, SlursAndFermatasAnswerWithinTheirTolerance)
{
    SolfaDoc doc = score(QStringLiteral("3/4"), 2, 2);
    SolfaSystem& system = doc.systems[0];
    // Beat 2 of the first measure slurred to beat 0 of the second, stored as two slurs.
    system.measures[0].slurs = {SolfaSlur{0, 1, 2}};
    system.measures[1].slurs = {SolfaSlur{0, 0, 0}};
    system.measures[1].fermatas = {1};
    // A fermata mark on voice 1 neither draws above voice 0 nor lengthens the beat.
    system.measures[0].marks = {SolfaMark{0, QStringLiteral("fermata"), 1, std::nullopt},
        SolfaMark{2, QStringLiteral("staccato"), std::nullopt, std::nullopt},
        SolfaMark{2, QStringLiteral("accent"), 1, std::nullopt}};
    doc.normalized();
    const SolfaGridLayout layout(doc, 0, plain(1, solfaSystemNeed(doc, 0)));
    const double width = 600;

    // The two flags tell whether the line continues to the left and to the right, and the two
    // numbers how many pixels it extends past the cell on each side. Only the beats at the bar
    // line extend, by 4 px.
    EXPECT_EQ(layout.slurLine(0, 0, 1), (SolfaSlurLine{false, true, 0, 0}));
    EXPECT_EQ(layout.slurLine(0, 0, 2), (SolfaSlurLine{true, true, 0, 4}));
    EXPECT_EQ(layout.slurLine(1, 0, 0), (SolfaSlurLine{true, false, 4, 0}));
    EXPECT_EQ(layout.slurLine(0, 0, 0), std::nullopt);
    EXPECT_EQ(layout.slurLine(0, 1, 1), std::nullopt);
    // The two parts meet over the inset and the border.
    EXPECT_DOUBLE_EQ(layout.slurRect(0, 0, 2, width).right(), layout.cellRect(0, 0, 2, width).right() + 4);
    EXPECT_DOUBLE_EQ(layout.slurRect(0, 1, 0, width).left(), layout.cellRect(0, 1, 0, width).left() - 4);

    const QRectF bar = layout.slurRect(0, 0, 1, width);
    const double tolerance = SolfaGridLayout::markTolerance;
    // A hit returns the measure and the slur stored there, so clicking the first part yields beats
    // 1 to 2 only, not the joined curve.
    EXPECT_EQ(layout.slurAt(bar.center(), width), (SolfaSlurHit{0, SolfaSlur{0, 1, 2}}));
    EXPECT_EQ(layout.slurAt(QPointF(bar.center().x(), bar.bottom() + tolerance - 0.5), width),
        (SolfaSlurHit{0, SolfaSlur{0, 1, 2}}));
    EXPECT_EQ(layout.slurAt(QPointF(bar.center().x(), bar.bottom() + tolerance + 1), width), std::nullopt);
    EXPECT_EQ(layout.slurAt(QPointF(bar.left() - tolerance - 1, bar.center().y()), width), std::nullopt);

    EXPECT_TRUE(layout.fermataAt(1, 1));
    EXPECT_FALSE(layout.fermataAt(0, 0));
    // A fermata doubles the length of its beat.
    EXPECT_DOUBLE_EQ(layout.lengthFactor(1, 1), 2);
    EXPECT_DOUBLE_EQ(layout.lengthFactor(0, 0), 1);
    const QRectF box = layout.fermataRect(1, 1, width);
    const double f = 11 * 1.3;
    EXPECT_DOUBLE_EQ(box.width(), 1.3 * f);
    // The box rises 0.78 f, about 11.15 px, above the first row and so sits over the strip.
    EXPECT_DOUBLE_EQ(box.top(), layout.rowsTop() - 0.78 * f);
    EXPECT_DOUBLE_EQ(box.left(), layout.bodyRect(0, 1, 1, width).left() + 2 - 0.1 * f);
    EXPECT_EQ(layout.fermataAt(box.center(), width), (SolfaFermataHit{1, 1}));
    EXPECT_EQ(layout.fermataAt(QPointF(box.center().x(), box.top() - tolerance - 1), width), std::nullopt);
    EXPECT_EQ(layout.fermataAt(QPointF(box.right() + tolerance + 1, box.center().y()), width), std::nullopt);

    // Voiceless cell marks belong to voice 0.
    EXPECT_EQ(layout.cellMarks(0, 0, 2), QStringLiteral("·"));
    EXPECT_EQ(layout.cellMarks(0, 1, 2), QStringLiteral(">"));
    EXPECT_EQ(layout.cellMarks(0, 1, 0), QString());
}

TEST(SolfaGridLayout, SlursDoNotJoinAcrossSystems)
{
    SolfaDoc doc = score(QStringLiteral("2/4"), 1, 1);
    doc.systems.push_back(doc.systems[0]);
    doc.systems[0].measures[0].slurs = {SolfaSlur{0, 1, 1}};
    doc.systems[1].measures[0].slurs = {SolfaSlur{0, 0, 0}};
    // The slurs touch the end of one system and the start of the next. Within a system such
    // neighbours join, but here both flags stay false and nothing extends past the cells.
    EXPECT_EQ(SolfaGridLayout(doc, 0, plain(1)).slurLine(0, 0, 1), (SolfaSlurLine{false, false, 0, 0}));
    EXPECT_EQ(SolfaGridLayout(doc, 1, plain(1)).slurLine(0, 0, 0), (SolfaSlurLine{false, false, 0, 0}));
    EXPECT_TRUE(SolfaGridLayout(doc, 1, plain(1)).lastSystem());
    // A system outside the score lays out nothing and answers nothing.
    const SolfaGridLayout outside(doc, 5, plain(1));
    EXPECT_EQ(outside.measureCount(), 0);
    EXPECT_EQ(outside.cellOf(QPointF(10, 30), 500), std::nullopt);
}

TEST(SolfaGridLayout, VerseCellsSpillOverTheBlankBeatsAfterThem)
{
    SolfaDoc doc = score(QStringLiteral("4/4"), 1, 1);
    // The second beat holds a single space, not an empty string, to check that whitespace counts
    // as blank too.
    doc.systems[0].lyrics[0] = {{{QStringLiteral("Hosanna"), QStringLiteral(" "), QStringLiteral("in"), {}}}};
    doc.normalized();
    const SolfaGridLayout layout(doc, 0, plain(1));
    // Text may spill when the next beat is blank or when no beat follows: beat 0 has the space
    // after it, beat 1 is stopped by "in", and beat 3 ends the measure. A voice row does not spill
    // even on its last beat.
    EXPECT_TRUE(layout.spills(1, 0, 0));
    EXPECT_FALSE(layout.spills(1, 0, 1));
    EXPECT_TRUE(layout.spills(1, 0, 3));
    EXPECT_FALSE(layout.spills(0, 0, 3));
    EXPECT_EQ(layout.cellText(1, 0, 2), QStringLiteral("in"));
    // The row keeps its label text although `plain` turns off the label column.
    EXPECT_EQ(layout.rows()[0].label, QStringLiteral("S:"));
}
