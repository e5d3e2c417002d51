// Half bars inside measures (whether a document draws them, and the usual one given to every measure) and the last
// measure of holds folded back into the one before it.
#include "core/services/solfa/solfa_import_steps.h"

#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

// A system of one note line drawn from measure texts, "^" standing for a drawn half bar; full bars stand before,
// between and after the measures.
System drawnSystem(const QStringList& measures)
{
    // These two values also go to glyphLine at the end; bars computed from other values would no
    // longer fall between the characters.
    const double x = 100;
    const double advance = 6;
    QString text;
    SourceLineGeometry geometry;
    // The middle of a character cell: column 5 gives 100 + 30 + 3 = 133.
    const auto columnCentre = [&](qsizetype column) { return x + advance * double(column) + advance / 2; };
    geometry.bars.append(x - advance);
    for (const QString& measure : measures) {
        // Three blanks part two measures and the bar stands in the middle one. It is placed before
        // the blanks are appended, while text.size() + 1 is still that blank's column.
        if (!text.isEmpty()) {
            geometry.bars.append(columnCentre(text.size() + 1));
            text += QStringLiteral("   ");
        }
        for (const QChar c : measure) {
            // The mark's column is the text length before its blank is appended. The blank keeps
            // the later characters in their columns: in "d :r ^ m :f" the half bar is at column 5
            // and m stays at column 7.
            if (c == u'^')
                geometry.halfBars.append(columnCentre(text.size()));
            text += c == u'^' ? u' ' : c;
        }
    }
    // The closing bar stands clear of the last character: 11 characters end at 166 and the bar is
    // at 172.
    geometry.bars.append(x + advance * double(text.size() + 1));
    System system;
    system.noteLines.push_back(*asNoteLine(test::glyphLine(text, x, advance, 0, 10, geometry)));
    return system;
}

QStringList repeatedMeasures(const QString& measure, int count)
{
    return QStringList(count, measure);
}

SolfaMeasure measureOf(const QList<QStringList>& rows)
{
    SolfaMeasure measure = SolfaMeasure::empty(int(rows.size()), int(rows.front().size()));
    measure.beats = rows;
    return measure;
}

} // namespace

TEST(HalfBars, VotesFromTheBeatsBetweenBars)
{
    // Four beats, with no colon before m: the half bar stands where that separator would be.
    const QString halved = QStringLiteral("d :r ^ m :f");
    const System fourFour = drawnSystem(repeatedMeasures(halved, 4));
    // The result is 1 for half bars, -1 against and 0 for no evidence. The same four-beat measures
    // agree with 4/4 and contradict 2/4.
    EXPECT_EQ(halfBarVotes({fourFour}, QStringLiteral("4/4")), 1);
    EXPECT_EQ(halfBarVotes({fourFour}, QStringLiteral("2/4")), -1);

    // Without a time: the share of measures with one half bar and of measures of the most frequent length decide.
    const QStringList seven = repeatedMeasures(halved, 7) + QStringList{QStringLiteral("d :r :m :f"),
        QStringLiteral("d :r :m"), QStringLiteral("s :l :t")};
    // Of ten measures, seven have a half bar and eight have four beats, which is enough on both
    // counts.
    EXPECT_EQ(halfBarVotes({drawnSystem(seven)}, std::nullopt), 1);
    const QStringList five = repeatedMeasures(halved, 5) + repeatedMeasures(QStringLiteral("d :r :m :f"), 3)
        + QStringList{QStringLiteral("d :r :m"), QStringLiteral("s :l :t")};
    // Eight of ten measures still have four beats, so it is the share of half bars, down to five
    // of ten, that turns the vote.
    EXPECT_EQ(halfBarVotes({drawnSystem(five)}, std::nullopt), -1);

    // A system with one full bar, or none with half bars, gives no evidence.
    System oneBar = drawnSystem({halved});
    oneBar.noteLines.front().source = test::glyphLine(QStringLiteral("d :r   m :f"), 100, 6, 0, 10, {});
    EXPECT_EQ(halfBarVotes({oneBar}, QStringLiteral("4/4")), 0);
    // These measures have full bars and the right length, yet the absence of half bars counts as
    // no evidence and not as a vote against.
    EXPECT_EQ(halfBarVotes({drawnSystem(repeatedMeasures(QStringLiteral("d :r :m :f"), 3))}, QStringLiteral("4/4")),
        0);
}

TEST(HalfBars, TheUsualHalfBarFillsTheMeasuresWithout)
{
    // A beat count of its own is set only on a measure that differs from the document's four
    // beats.
    const auto measure = [](int beats, std::optional<int> half) {
        SolfaMeasure m = SolfaMeasure::empty(1, beats);
        if (beats != 4)
            m.bc = beats;
        m.half = half;
        return m;
    };
    SolfaDoc doc(QStringLiteral("4/4"), {QStringLiteral("S")});
    doc.systems.resize(2);
    doc.systems[0].measures = {measure(3, {}), measure(4, 2), measure(4, {}), measure(3, {})};
    doc.systems[1].measures = {measure(2, {}), measure(4, 2), measure(3, {}), measure(2, {})};
    // The usual half bar is 2, taken from the measures that have one.
    fillHalfBars(doc, 4);
    const auto halves = [](const SolfaSystem& system) {
        QList<std::optional<int>> values;
        for (const SolfaMeasure& m : system.measures)
            values.append(m.half);
        return values;
    };
    // A short first measure lacks its opening beats, so its half bar moves forward by as many:
    // with 3 beats of 4, 2 - 1 = 1. A short last measure lacks its closing beats and keeps 2.
    EXPECT_EQ(halves(doc.systems[0]), (QList<std::optional<int>>{1, 2, 2, 2}));
    // In the two-beat measures the half bar would fall on an edge, at 2 - 2 = 0 in the first and
    // at 2 in the last, so they get none. The three-beat measure inside the system is left alone
    // too.
    EXPECT_EQ(halves(doc.systems[1]), (QList<std::optional<int>>{std::nullopt, 2, std::nullopt, std::nullopt}));

    struct Case {
        const char* name;
        int withHalf;
        bool applied;
    };
    const Case cases[] = {{"used by exactly half of the full measures", 2, true}, {"used by fewer", 1, false}};
    for (const Case& c : cases) {
        SolfaDoc four(QStringLiteral("4/4"), {QStringLiteral("S")});
        four.systems.resize(1);
        for (int i = 0; i < 4; ++i)
            four.systems[0].measures.push_back(measure(4, i < c.withHalf ? std::optional(2) : std::nullopt));
        fillHalfBars(four, 4);
        // The fourth measure never starts with a half bar in these cases, so a value there can
        // only come from fillHalfBars.
        EXPECT_EQ(four.systems[0].measures[3].half.has_value(), c.applied) << c.name;
    }
}

TEST(FoldOverflow, ALastMeasureOfHoldsJoinsTheOneBefore)
{
    // foldOverflow changes the system in place, so each check starts from a fresh one. The first
    // voice has two free beats before its final hold; the second is full but has nothing to move.
    const auto systemOf = [] {
        SolfaSystem system;
        system.measures = {measureOf({{"d", "r", "m", "f"}, {"s", "l", "t", "d"}}),
            measureOf({{"s", "m", "", ""}, {"d", "d", "d", "d"}}), measureOf({{"-", "", "", ""}, {"", "", "", ""}})};
        system.lyrics[0] = {{{"Glo", "ri", "a", "in"}, {"ex", "cel", "", ""}, {"", "", "", ""}}};
        return system;
    };
    std::set<QString> repeatEnds;

    SolfaSystem folded = systemOf();
    folded.measures[2].barline = QStringLiteral("end");
    // Repeat ends are kept by measure id, so folding has to replace the id of the measure that
    // disappears.
    repeatEnds = {folded.measures[2].id};
    // No value means no warning, whether or not the measure was folded; the measure count tells
    // the two apart.
    EXPECT_EQ(foldOverflow(folded, repeatEnds), std::nullopt);
    ASSERT_EQ(folded.measures.size(), 2u);
    EXPECT_EQ(folded.measures[1].beats[0], QStringList({"s", "m", "-", ""}));
    EXPECT_EQ(folded.measures[1].beats[1], QStringList({"d", "d", "d", "d"}));
    EXPECT_EQ(folded.measures[1].barline, QStringLiteral("end"));
    EXPECT_EQ(repeatEnds, std::set<QString>{folded.measures[1].id}); // the repeat now ends on the measure before
    // The verse loses the row of the removed measure, so that rows and measures still match in
    // number.
    EXPECT_EQ(folded.lyrics[0][0].size(), 2);

    struct Case {
        const char* name;
        void (*change)(SolfaSystem&);
    };
    // Each change breaks one condition for folding. In the last, the third beat is still free but
    // a note follows it: only free beats at the end of the measure count as room.
    const Case kept[] = {
        {"a syllable under the holds", [](SolfaSystem& s) { s.lyrics[0][0][2][0] = QStringLiteral("a"); }},
        {"a note in the last measure", [](SolfaSystem& s) { s.measures[2].beats[1][1] = QStringLiteral("d"); }},
        {"no room before", [](SolfaSystem& s) { s.measures[1].beats[0][3] = QStringLiteral("r"); }},
    };
    for (const Case& c : kept) {
        SolfaSystem system = systemOf();
        c.change(system);
        repeatEnds.clear();
        EXPECT_EQ(foldOverflow(system, repeatEnds), std::nullopt) << c.name;
        EXPECT_EQ(system.measures.size(), 3u) << c.name;
    }

    // A fermata and a D.C. on the holds would be lost with them: the measure stays, and the user is told.
    SolfaSystem marked = systemOf();
    marked.measures[2].fermatas = {0};
    marked.measures[2].jump = QStringLiteral("DC");
    const auto warning = foldOverflow(marked, repeatEnds);
    EXPECT_EQ(warning, QStringLiteral("Mesure de tenues en fin de ligne gardée : elle porte des indications."));
    ASSERT_EQ(marked.measures.size(), 3u);
    EXPECT_EQ(marked.measures[2].fermatas, QList<int>{0});
    EXPECT_EQ(marked.measures[2].jump, QStringLiteral("DC"));
    // The hold was not copied either: a refused fold leaves both measures as they were.
    EXPECT_EQ(marked.measures[1].beats[0], QStringList({"s", "m", "", ""}));

    // What comes out keeps the score's shape, and normalising it loses nothing.
    auto doc = SolfaDoc::empty(QStringLiteral("Pliée"), QStringLiteral("4/4"), 2);
    doc->systems = {folded};
    // The dump is taken before normalized() changes the document in place, so any repair it made
    // to the folded system would show as a difference.
    const QString before = QString::fromStdString(doc->toJson().dump());
    doc->normalized();
    EXPECT_EQ(test::solfaShapeFault(*doc), std::string());
    EXPECT_EQ(QString::fromStdString(doc->toJson().dump()), before);
}
