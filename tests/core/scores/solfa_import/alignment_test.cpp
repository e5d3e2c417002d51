// Voices lined up with one another by position, and syllables put on beats by position or in reading order.
#include "core/services/solfa/solfa_import_steps.h"

#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

// A system of `voices` positional note lines (their cells are given apart).
System positionalSystem(int voices, bool positional = true)
{
    System system;
    for (int v = 0; v < voices; ++v)
        system.noteLines.push_back(*asNoteLine(SourceLine::fromText(QStringLiteral("d :r :m"), v, positional)));
    return system;
}

// A measure of cells, each "text@left-right".
QList<Cell> cells(std::initializer_list<std::tuple<const char*, double, double>> list)
{
    QList<Cell> measure;
    for (const auto& [text, left, right] : list)
        measure.append({QString::fromUtf8(text), left, right});
    return measure;
}

// A measure without cells gives -1, which no real cell in these tests can have as its left edge,
// so a padded column shows up in the comparison.
QList<double> lefts(const VoiceMeasures& voice)
{
    QList<double> firsts;
    for (const QList<Cell>& measure : voice)
        firsts.append(measure.isEmpty() ? -1 : measure.first().left);
    return firsts;
}

} // namespace

TEST(Alignment, VoicesWithFewerMeasuresTakeTheColumnsTheyStandIn)
{
    // The top voice fills four columns, 100 apart. The other voice has cells starting at 5, 105
    // and 305, so nothing of it stands in the third column, 200 to 290.
    const VoiceMeasures top = {cells({{"d", 0, 90}}), cells({{"r", 100, 190}}), cells({{"m", 200, 290}}),
        cells({{"f", 300, 390}})};
    const VoiceMeasures three = {cells({{"d", 5, 20}}), cells({{"r", 105, 120}}), cells({{"m", 305, 320}})};
    std::vector<VoiceMeasures> voices = {top, three};
    // The voices are changed in place: the shorter one gets an empty measure at index 2 and its
    // last measure moves to index 3, while the voice with all four measures keeps its positions.
    alignMeasures(positionalSystem(2), voices);
    EXPECT_EQ(lefts(voices[1]), QList<double>({5, 105, -1, 305}));
    EXPECT_EQ(lefts(voices[0]), QList<double>({0, 100, 200, 300}));

    struct Case {
        const char* name;
        System system;
        VoiceMeasures other;
    };
    // Both cases keep three measures against the four of the top voice. The first differs from the
    // padded voice above only in its lines not being positional; in the second, one measure has no
    // cell to place it by.
    const Case untouched[] = {
        {"a Word table row", positionalSystem(2, false), three},
        {"a voice with an empty measure", positionalSystem(2), {cells({{"d", 5, 20}}), {}, cells({{"m", 305, 320}})}},
    };
    for (const Case& c : untouched) {
        std::vector<VoiceMeasures> kept = {top, c.other};
        alignMeasures(c.system, kept);
        EXPECT_EQ(kept[1].size(), c.other.size()) << c.name;
    }
}

TEST(Alignment, BeatsWrittenApartFindTheirPlaces)
{
    // Reference beats centred at 10, 20, 30 and 40: g = 10.
    const QList<Cell> reference = cells({{"d", 5, 15}, {"r", 15, 25}, {"m", 25, 35}, {"f", 35, 45}});
    struct Case {
        const char* name;
        QList<Cell> written;
        QStringList texts; // empty when the measure stays as written
    };
    // Distances run from centre to centre. "l" at 25-29 is centred at 27, 3 from the beat at 30
    // and 7 from the one at 20, so it takes the third beat. "s" at 23-27 is centred at 25, 5 from
    // both 20 and 30, and goes to the earlier one. "s" at 45-49 is centred at 47, 7 from the last
    // beat, and the measure is left alone.
    const Case cases[] = {
        {"two cells near their beats", cells({{"s", 9, 13}, {"l", 29, 33}}), {"s", "", "l", ""}},
        {"three semitones off is near enough", cells({{"s", 9, 13}, {"l", 25, 29}}), {"s", "", "l", ""}},
        {"a tie between two beats goes to the first", cells({{"s", 23, 27}}), {"", "s", "", ""}},
        {"too far from every beat", cells({{"s", 45, 49}}), {}},
    };
    for (const Case& c : cases) {
        std::vector<VoiceMeasures> voices = {{reference}, {c.written}};
        alignBeats(positionalSystem(2), voices);
        QStringList texts;
        for (const Cell& cell : voices[1][0])
            texts.append(cell.text);
        // Whole cells are compared here, extents included, so a measure that cannot be placed must
        // come back with neither padding nor moved edges.
        if (c.texts.isEmpty()) {
            EXPECT_EQ(voices[1][0], c.written) << c.name;
            continue;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        // The empty beats take the extents of the reference beats.
        for (qsizetype k = 0; k < texts.size(); ++k) {
            // After alignment both measures have one cell per beat, so index k names the same beat
            // in each.
            if (texts[k].isEmpty()) {
                EXPECT_EQ(voices[1][0][k].left, reference[k].left) << c.name;
            }
        }
    }
}

TEST(Alignment, SyllablesInReadingOrderGoOnTheNotes)
{
    struct Case {
        const char* name;
        const char* text;
        QList<QStringList> measures;
        VerseGrid lyrics;
    };
    // Syllables are dealt to onsets, and the last onset of a run takes what is left over: with
    // notes on d and r only, "Glo-" goes to d and "ry to" to r. Two text parts against three
    // measures cannot be paired, so the four syllables run on over d, r, m and f. In the last case
    // ".d" starts with a rest, which leaves r as the one onset for both syllables.
    const Case cases[] = {
        {"holds take no syllable", "Je- sus ko", {{"d", "-", "r", "m"}}, {{"Je-", "", "sus", "ko"}}},
        {"a part per measure", "Glo - ry to | God", {{"d", "-", "r", ""}, {"m", "", "", ""}},
            {{"Glo-", "", "ry to", ""}, {"God", "", "", ""}}},
        {"parts that do not match the measures make one run", "Glo - ry to | God",
            {{"d", "r", "", ""}, {"m", "", "", ""}, {"f", "", "", ""}}, {{"Glo-", "ry", "", ""}, {"to", "", "", ""},
            {"God", "", "", ""}}},
        {"a rest before the note is no onset", "a men", {{".d", "r", "", ""}}, {{"", "a men", "", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<SolfaMeasure> measures;
        VerseGrid grid;
        for (const QStringList& row : c.measures) {
            // The notes go into the second voice, matching the index 1 passed below; reading the
            // first voice instead would miss them.
            SolfaMeasure measure = SolfaMeasure::empty(2, int(row.size()));
            measure.beats[1] = row;
            measures.push_back(measure);
            // The grid needs one blank row per measure, as long as its beats, before the call
            // fills it.
            grid.append(QStringList(row.size(), QString()));
        }
        alignBySequence(QString::fromUtf8(c.text), measures, 1, grid);
        EXPECT_EQ(grid, c.lyrics) << c.name;
    }
}

TEST(Alignment, SyllablesWithGlyphsGoUnderTheirCells)
{
    // The cells of "d :- :r :m" as a PDF line places them, 6 points a character from x = 100.
    const auto notes = asNoteLine(test::glyphLine(QStringLiteral("d :- :r :m"), 100, 6, 0, 10));
    ASSERT_TRUE(notes);
    // The line has no bar, so its four cells form a single measure, matching the one row of the
    // grid below.
    const VoiceMeasures measures = measureRuns(*notes);
    struct Case {
        const char* name;
        const char* lyric;
        QStringList lyrics;
    };
    const Case cases[] = {
        {"the same result as in reading order", "Je-   sus   ko", {"Je-", "", "sus", "ko"}},
        {"punctuation alone joins the syllable before", "Je-   sus   ko !", {"Je-", "", "sus", "ko !"}},
        {"a leading dash hyphenates the syllable before", "Je    -sus  ko", {"Je-", "", "sus", "ko"}},
        {"an extender close after a syllable extends it", "Je _  sus   ko", {"Je -", "", "sus", "ko"}},
        {"an extender far after it marks the empty beat under it", "Je    _     ko", {"Je", "", "-", "ko"}},
    };
    for (const Case& c : cases) {
        VerseGrid grid = {QStringList(4, QString())};
        // Start and advance equal those of the note line, so equal columns share an x: "sus" and r
        // both begin at column 6, x = 136. An underscore at column 3, one blank after "Je", joins
        // that syllable, while one at column 6 stands under r and marks that beat.
        alignByPosition(test::glyphLine(QString::fromUtf8(c.lyric), 100, 6, 12, 10), measures, grid, {});
        EXPECT_EQ(grid.front(), c.lyrics) << c.name;
    }
}
