// Beat widths, system needs, font families and Bible references of information lines.
#include "core/models/solfa/solfa_layout.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Checks how much width beats and whole systems ask for, and how font names and information lines
// are taken apart. The width tests build a small score, change its cells, chords or lyrics in
// place, and compare the result with the formula written out in the assertion. A beat with little
// on it still asks for a floor of 1.5 * 11 = 16.5. The font and information tests run tables of
// input against expected output.
SolfaDoc oneMeasureDoc()
{
    SolfaDoc doc(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("A")});
    SolfaSystem system;
    system.measures.push_back(SolfaMeasure::empty(2, 4));
    doc.systems.push_back(std::move(system));
    return doc;
}

double width(const SolfaDoc& doc, int beat)
{
    return solfaBeatNeeds(doc, 0).at(0).at(beat);
}

} // namespace

TEST(SolfaLayout, BeatWidths)
{
    SolfaDoc doc = oneMeasureDoc();
    // Four blank beats each fall back to the floor of 16.5, and the need of a system is the sum of
    // its beats, 66.
    EXPECT_DOUBLE_EQ(solfaSystemNeed(doc, 0), 4 * 1.5 * 11);

    SolfaMeasure& measure = doc.systems[0].measures[0];
    measure.beats[1][1] = QStringLiteral("d.r.m.");
    EXPECT_NEAR(width(doc, 1), 44.4, 0.05);
    // Six characters at 0.52 of size 11 give 34.32; adding 6.05 and 4 makes 44.37. The 0.55 * 11
    // term does not apply to beat 0, where the same cell comes to 38.32.
    EXPECT_DOUBLE_EQ(width(doc, 1), 6 * 11 * 0.52 + 0.55 * 11 + 4);
    measure.beats[1][1].clear();
    measure.beats[1][0] = QStringLiteral("d.r.m.");
    EXPECT_DOUBLE_EQ(width(doc, 0), 6 * 11 * 0.52 + 4);

    // Cells of a voice beyond the names are not measured; chords are.
    measure.beats.append(QStringList{QStringLiteral("d.r.m.f.s.l.t")});
    measure.chords[2] = QStringLiteral("Gmaj7/B");
    // Seven chord characters ask for 40.04 + 6 = 46.04, while beat 3 stays at the floor.
    EXPECT_DOUBLE_EQ(width(doc, 2), 7 * 11 * 0.52 + 6);
    EXPECT_DOUBLE_EQ(width(doc, 3), 1.5 * 11);
}

TEST(SolfaLayout, SyllablesSpreadOverTheBlankBeatsAfterThem)
{
    SolfaDoc doc = oneMeasureDoc();
    doc.typography.lyricsSize = 10;
    // Lyrics of voice 7, beyond the voice count, count as well.
    doc.systems[0].lyrics[7] = {{{QStringLiteral("Alléluia"), QString(), QStringLiteral(" "), QStringLiteral("oui")}}};
    // The first syllable needs 8 * 5.2 + 6 = 47.6. The null string and the lone space after it
    // both count as blank, so three beats share it at 15.87 each and the floor of 16.5 wins.
    const double spread = (8 * 10 * 0.52 + 6) / 3;
    EXPECT_DOUBLE_EQ(width(doc, 0), std::max(spread, 16.5));
    EXPECT_DOUBLE_EQ(width(doc, 2), std::max(spread, 16.5));
    EXPECT_DOUBLE_EQ(width(doc, 3), 3 * 10 * 0.52 + 6);
    // A syllable on the very next beat leaves nothing to spread over, so beat 0 carries the full
    // 47.6.
    doc.systems[0].lyrics[7] = {{{QStringLiteral("Alléluia"), QStringLiteral("a")}}};
    EXPECT_DOUBLE_EQ(width(doc, 0), 8 * 10 * 0.52 + 6);
}

TEST(SolfaLayout, TypicalSystemNeedIsTheUpperMiddle)
{
    const auto needsOf = [](std::initializer_list<int> cells) {
        SolfaDoc doc(QStringLiteral("1/4"), {QStringLiteral("S")});
        for (int n : cells) {
            SolfaSystem system;
            SolfaMeasure measure = SolfaMeasure::empty(1, 1);
            measure.beats[0][0] = QString(n, u'd');
            system.measures.push_back(std::move(measure));
            doc.systems.push_back(std::move(system));
        }
        return doc;
    };
    const SolfaDoc three = needsOf({30, 10, 20});
    // By width the systems run 10, 20, 30 characters, so the middle one is index 2 in document
    // order.
    EXPECT_DOUBLE_EQ(solfaTypicalSystemNeed(three), solfaSystemNeed(three, 2));
    const SolfaDoc two = needsOf({10, 30});
    // An even count has two middle values, and the wider is taken.
    EXPECT_DOUBLE_EQ(solfaTypicalSystemNeed(two), solfaSystemNeed(two, 1));
    const SolfaDoc one = needsOf({5});
    EXPECT_DOUBLE_EQ(solfaTypicalSystemNeed(one), solfaSystemNeed(one, 0));
    EXPECT_EQ(solfaTypicalSystemNeed(SolfaDoc(QStringLiteral("4/4"), {QStringLiteral("S")})), 0);
}

TEST(SolfaLayout, FontFamiliesOfPdfNames)
{
    struct Case {
        const char* pdf;
        const char* family;
    };
    const Case cases[] = {
        {"TimesNewRomanPSMT", "Times New Roman"},
        {"ABCDEF+TimesNewRomanPSMT", "Times New Roman"},
        {"Arial-BoldMT", "Arial"},
        {"ArialNarrow", "Arial"},
        {"BookAntiqua,Bold", "Book Antiqua"},
        {"MyriadProMT", "Myriad Pro"},
        {"MinionPro-Regular", "Minion Pro"},
        {"Corbel,Italic", "Corbel"},
        {"Calibri-Light", "Calibri"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solfaFontFamily(QString::fromUtf8(c.pdf)), QString::fromUtf8(c.family)) << c.pdf;
}

TEST(SolfaLayout, InformationLinesAndTheirReference)
{
    struct Case {
        const char* info;
        const char* text;
        const char* reference;
    };
    const Case cases[] = {
        {"Car Dieu a tant aimé le monde. Jean 3:16", "Car Dieu a tant aimé le monde.", "Jean 3:16"},
        {"  2 Corinthiens 5,17 ", "", "2 Corinthiens 5,17"},
        {"Louez-le ! Psaumes 150:1\u20136", "Louez-le !", "Psaumes 150:1\u20136"},
        {"Louez-le ! Ps. 150.1 - 6", "Louez-le !", "Ps. 150.1 - 6"},
        {"Heureux\u00A0! Matthieu\u00A05:3\u00A0", "Heureux\u00A0!", "Matthieu\u00A05:3"},
        {"Écoutez. Ésaïe 40:1", "Écoutez.", "Ésaïe 40:1"},
        {"voir jean 3:16", "voir jean 3:16", ""},
        {"Sans référence", "Sans référence", ""},
    };
    for (const Case& c : cases) {
        const auto [text, reference] = splitSolfaInfo(QString::fromUtf8(c.info));
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.info;
        EXPECT_EQ(reference, QString::fromUtf8(c.reference)) << c.info;
    }
}
