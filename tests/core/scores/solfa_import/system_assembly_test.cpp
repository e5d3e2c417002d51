// One system assembled from its gathered lines: measures cut, voices lined up, bar lines, half bars, marks,
// slurs and verses, in a shape the score model keeps as it is.
#include "core/services/solfa/solfa_import_steps.h"

#include "core/json/json.h"
#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

System plainSystem(const QStringList& noteLines)
{
    System system;
    for (qsizetype i = 0; i < noteLines.size(); ++i)
        system.noteLines.push_back(*asNoteLine(SourceLine::fromText(noteLines[i], double(i))));
    return system;
}

QList<qsizetype> widths(const SolfaSystem& system)
{
    QList<qsizetype> sizes;
    for (const SolfaMeasure& measure : system.measures)
        sizes.append(measure.beats.front().size());
    return sizes;
}

BuiltSystem build(System& system, int beats = 4, int voices = 1)
{
    std::set<QString> repeatEnds;
    return buildSystem(system, beats, voices, {}, repeatEnds);
}

// The built system in a score: it must have the normalised shape already, so that saving loses nothing.
void expectKeptWhole(const SolfaSystem& system, int voices, const char* name)
{
    auto doc = SolfaDoc::empty(QStringLiteral("Assemblée"), QStringLiteral("4/4"), voices);
    doc->systems = {system};
    const Json before = doc->toJson();
    doc->normalized();
    EXPECT_EQ(test::solfaShapeFault(*doc), std::string()) << name;
    EXPECT_EQ(doc->toJson(), before) << name;
}

QString cellsRepeated(int count)
{
    QString text = QStringLiteral("d");
    for (int i = 1; i < count; ++i)
        text += QStringLiteral(" :r");
    return text;
}

} // namespace

TEST(SystemAssembly, CutsVoicesIntoMeasures)
{
    struct Case {
        const char* name;
        QString line;
        QList<qsizetype> widths;
        bool warned;
    };
    const Case cases[] = {
        {"no bars, 16 cells", cellsRepeated(16), {4, 4, 4, 4}, false},
        {"no bars, 18 cells: a pick-up first", cellsRepeated(18), {2, 4, 4, 4, 4}, false},
        {"no bars, 10 cells", cellsRepeated(10), {2, 4, 4}, false},
        {"bars only at phrase ends", cellsRepeated(16) + QStringLiteral(" | ") + cellsRepeated(16) + QStringLiteral(" |"),
            {4, 4, 4, 4, 4, 4, 4, 4}, true},
        {"a phrase of 18 between bars", cellsRepeated(18) + QStringLiteral(" |"), {2, 4, 4, 4, 4}, true},
        {"bars", QStringLiteral("d :r :m | f :s | l :t :d :r |"), {3, 2, 4}, false},
    };
    for (const Case& c : cases) {
        System system = plainSystem({c.line});
        const BuiltSystem built = build(system);
        EXPECT_EQ(widths(built.system), c.widths) << c.name;
        EXPECT_EQ(built.warnings, c.warned ? QStringList{QStringLiteral("Mesures sans barres découpées en mesures de 4 temps.")}
                                           : QStringList{}) << c.name;
        expectKeptWhole(built.system, 1, c.name);
    }
    System bars = plainSystem({QStringLiteral("d :r :m | f :s | l :t :d :r |")});
    const BuiltSystem built = build(bars);
    EXPECT_EQ(built.system.measures[0].bc, 3);
    EXPECT_FALSE(built.system.measures[2].bc);
}

TEST(SystemAssembly, BarLinesHalfBarsMarksAndSlurs)
{
    // Four voices drawn with bars; the second draws a half bar in the third measure, in place of a colon.
    const double x = 100;
    const auto voiceLine = [&](double y, QList<double> halves) {
        const QString text = halves.isEmpty() ? QStringLiteral("d :r :m :f   s :l :t :d   d :r :m :f")
                                              : QStringLiteral("d :r :m :f   s :l :t :d   d :r  m :f");
        SourceLineGeometry geometry;
        geometry.bars = {x - 6, x + 6 * 11 + 3, x + 6 * 24 + 3, x + 6 * 36 + 6};
        geometry.thickBars = {x + 6 * 36 + 6};
        geometry.doubleBars = {x + 6 * 11 + 3.5};
        geometry.halfBars = halves;
        geometry.underlines = {{x + 6 * 26, x + 6 * 33}};
        return test::glyphLine(text, x, 6, y, 10, geometry);
    };
    System system;
    for (int v = 0; v < 4; ++v)
        system.noteLines.push_back(*asNoteLine(voiceLine(20.0 * v, v == 1 ? QList<double>{x + 6 * 31} : QList<double>{})));
    system.marks = {{x + 6 * 19 + 3, SolfaMark{0, QStringLiteral("fermata"), {}, {}}},
        {x + 6 * 19 + 3, SolfaMark{0, QStringLiteral("fermata"), {}, {}}}, {x, SolfaMark{0, QStringLiteral("mf"), {}, {}}}};
    system.chords = {{x + 6 * 12, QStringLiteral("G7")}};
    const BuiltSystem built = build(system, 4, 4);
    const auto& measures = built.system.measures;
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_EQ(measures[0].barline, QStringLiteral("double"));
    EXPECT_EQ(measures[2].barline, QStringLiteral("end"));
    EXPECT_EQ(measures[2].half, 2); // one half bar for every voice of the measure
    EXPECT_FALSE(measures[1].half);
    EXPECT_EQ(measures[1].fermatas, QList<int>{2});
    ASSERT_EQ(measures[0].marks.size(), 1);
    EXPECT_EQ(measures[0].marks[0].code, QStringLiteral("mf"));
    EXPECT_EQ(measures[1].chords.at(0), QStringLiteral("G7"));
    // The underline under beats 1 to 3 of the third measure is a slur in every voice.
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(measures[2].slurs.contains(SolfaSlur{v, 0, 2})) << v;
    expectKeptWhole(built.system, 4, "quatre voix");
}

TEST(SystemAssembly, VersesStayWithTheVoiceTheyFollow)
{
    System system = plainSystem({QStringLiteral("d :r :m :f |"), QStringLiteral("m :f :s :l |"),
        QStringLiteral("s :l :t :d' |")});
    // The first verse by column under its notes, the others as table rows read in order.
    system.lyricLines = {{0, SourceLine::fromText(QStringLiteral("Je su ko ta"), 1)},
        {0, SourceLine::fromText(QStringLiteral("2. Glo- ri- a in"), 2, false)},
        {2, SourceLine::fromText(QStringLiteral("A- men a- men"), 5, false)}};
    const BuiltSystem built = build(system, 4, 3);
    const auto& lyrics = built.system.lyrics;
    ASSERT_EQ(lyrics.count(0), 1u);
    ASSERT_EQ(lyrics.at(0).size(), 2);
    EXPECT_EQ(lyrics.at(0)[0][0], QStringList({"Je", "su", "ko", "ta"}));
    EXPECT_EQ(lyrics.at(0)[1][0], QStringList({"Glo-", "ri-", "a", "in"}));
    EXPECT_EQ(lyrics.count(1), 0u);
    ASSERT_EQ(lyrics.count(2), 1u);
    EXPECT_EQ(lyrics.at(2)[0][0], QStringList({"A-", "men", "a-", "men"}));
    EXPECT_EQ(built.system.verseStyles.at(0)[1].label, QStringLiteral("2."));
    EXPECT_FALSE(built.system.lyricsAbove);
    expectKeptWhole(built.system, 3, "couplets");

    // A lyric line above the first voice with none under it is drawn above; a voice past the score's keeps none.
    System above = plainSystem({QStringLiteral("d :r :m :f |"), QStringLiteral("m :f :s :l |")});
    above.aboveLines = {SourceLine::fromText(QStringLiteral("Ry Jeso ô Tompo"), -1, false)};
    above.lyricLines = {{1, SourceLine::fromText(QStringLiteral("la la la la"), 2, false)}};
    const BuiltSystem drawnAbove = build(above, 4, 1);
    EXPECT_TRUE(drawnAbove.system.lyricsAbove);
    EXPECT_EQ(drawnAbove.system.lyrics.count(1), 0u);
    EXPECT_EQ(drawnAbove.system.lyrics.at(0)[0][0], QStringList({"Ry", "Jeso", "ô", "Tompo"}));
}
