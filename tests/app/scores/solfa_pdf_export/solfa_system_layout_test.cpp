// One system laid out as numbers: where its rows start, half bars, slurs, lyric groups, shrunk cells, the filler of
// a short system, the scale of a crowded one, bar lines, the measure band's texts, marks and braces.
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/services/solfa/solfa_system_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sorel;

namespace {

// The numbers are mere labels for the font roles. They differ from one another so that comparing
// an item's face shows exactly which role the layout gave it.
const SolfaSystemFaces faces{10, 11, 12, 13, 14, 15};

// `systems` systems of `measures` measures of 4 beats, every cell "d", voices named S, A, T...
SolfaDoc scoreOf(int voices, int systems = 1, int measures = 2)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names << defaultSolfaVoiceName(v);
    SolfaDoc doc(QStringLiteral("4/4"), names);
    for (int s = 0; s < systems; ++s) {
        SolfaSystem& system = doc.systems.emplace_back();
        for (int m = 0; m < measures; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(voices, 4);
            // fill() without a size keeps the length that empty() gave the row, so there are still
            // four beats, now all "d".
            for (QStringList& row : measure.beats)
                row.fill(QStringLiteral("d"));
            system.measures.push_back(std::move(measure));
        }
    }
    return doc;
}

// Normalises the caller's score in place, so tests can edit measures directly and then lay out.
// Tests that read label texts or lyric sizes afterwards see the normalised score.
SolfaSystemBlock layOut(SolfaDoc& doc, int index = 0)
{
    doc.normalized();
    return layoutSolfaSystem(doc, index, doc.measureLabels().value(index), doc.typography,
        solfaTypicalSystemNeed(doc), faces);
}

// Compares the whole text, not a part of it: looking for "2" does not find the volta's "2.".
std::vector<SolfaTextItem> textsOf(const SolfaSystemBlock& block, const QString& text)
{
    std::vector<SolfaTextItem> found;
    std::copy_if(block.items.texts.begin(), block.items.texts.end(), std::back_inserter(found),
        [&](const SolfaTextItem& item) { return item.text == text; });
    return found;
}

// Sorted by left edge alone, so rules that start at the same x come in no fixed order. The volta
// test sorts its two edges again by height for that reason.
std::vector<QRectF> rulesWhere(const SolfaSystemBlock& block, const std::function<bool(const QRectF&)>& keep)
{
    std::vector<QRectF> found;
    for (const SolfaRuleItem& rule : block.items.rules)
        if (keep(rule.rect))
            found.push_back(rule.rect);
    std::sort(found.begin(), found.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    return found;
}

// The note texts of the row whose top is `top`, left to right.
std::vector<SolfaTextItem> notesOfRow(const SolfaSystemBlock& block, double top)
{
    // Colons are left out, so in a score of one measure index i is the note of beat i. Both sides
    // of the comparison get 1 added because qFuzzyCompare is relative and does not work near 0.
    std::vector<SolfaTextItem> found;
    for (const SolfaTextItem& item : block.items.texts)
        if (item.face == faces.note && item.text != u":" && qFuzzyCompare(item.box.top() + 1, top + 1))
            found.push_back(item);
    std::sort(found.begin(), found.end(),
        [](const SolfaTextItem& a, const SolfaTextItem& b) { return a.box.left() < b.box.left(); });
    return found;
}

// The band over the measures takes 13 points, the mark row 11 and the chord row 1.2 x 11 = 13.2.
// With both, the first note row starts at 13 + 11 + 13.2 = 37.2.
TEST(SolfaSystemLayout, RowsStartUnderTheBandAndTheOptionalMarkAndChordRows)
{
    struct Case {
        bool mark;
        bool chord;
        double top; // at notes size 11
    };
    for (const Case& c : {Case{false, false, 13}, Case{true, false, 24}, Case{false, true, 13 + 13.2},
             Case{true, true, 24 + 13.2}}) {
        SCOPED_TRACE(testing::Message() << "mark " << c.mark << " chord " << c.chord);
        SolfaDoc doc = scoreOf(2);
        // One mark in one measure is enough to open the row for the whole system; the same goes
        // for the single chord below.
        if (c.mark)
            doc.systems[0].measures[0].marks.append({1, QStringLiteral("mf"), std::nullopt, std::nullopt});
        if (c.chord)
            doc.systems[0].measures[1].chords[2] = QStringLiteral("G7");
        const SolfaSystemBlock block = layOut(doc);
        const auto soprano = textsOf(block, QStringLiteral("S:"));
        ASSERT_EQ(soprano.size(), 1u);
        EXPECT_DOUBLE_EQ(soprano[0].box.top(), c.top);
        EXPECT_EQ(soprano[0].face, faces.regular);
        EXPECT_EQ(soprano[0].colour, solfaMidGrey);
        EXPECT_DOUBLE_EQ(textsOf(block, QStringLiteral("A:"))[0].box.top(), c.top + 1.45 * 11);
        // Two note rows of 15.95 and a further 13.2 follow the top: without marks and chords that
        // is 13 + 31.9 + 13.2 = 58.1 points.
        EXPECT_DOUBLE_EQ(block.height, c.top + 2 * 1.45 * 11 + 1.2 * 11);
        EXPECT_DOUBLE_EQ(block.width, a4WidthPt - 72);
        EXPECT_EQ(notesOfRow(block, c.top).size(), 8u);
    }
}

TEST(SolfaSystemLayout, AHalfBarReplacesTheColonOfNoteRowsAndLyricRowsShowNoSeparator)
{
    SolfaDoc doc = scoreOf(2, 1, 1);
    // The half bar stands before beat 2 and takes the place of that beat's separator. Four beats
    // have three separators, so two colons remain in each of the two note rows.
    doc.systems[0].measures[0].half = 2;
    doc.systems[0].lyrics[0] = {{{QStringLiteral("Glo"), QStringLiteral("ri"), QStringLiteral("a"), QStringLiteral("in")}}};
    const SolfaSystemBlock block = layOut(doc);
    const double noteRow = 1.45 * 11;
    // A lyric row grows with the lyric size, not with the note size. The verse of the first voice
    // lies between the two note rows and pushes the second one down by this much.
    const double lyricRow = 1.55 * doc.typography.lyricsSize;
    // Rows: S notes at 13, its verse, then A notes.
    const double rowTops[] = {13, 13 + noteRow + lyricRow};
    // Half bars are told from other rules by their width of 0.7; bar lines are 0.8 or 0.6 wide.
    const auto halves = rulesWhere(block, [](const QRectF& r) { return qFuzzyCompare(r.width(), 0.7); });
    ASSERT_EQ(halves.size(), 2u);
    const auto colons = textsOf(block, QStringLiteral(":"));
    EXPECT_EQ(colons.size(), 4u) << "beats 1 and 3 of each note row";
    for (const double top : rowTops) {
        const auto notes = notesOfRow(block, top);
        ASSERT_EQ(notes.size(), 4u);
        // Picks the half bar lying strictly inside this note row. It is shorter than the row, 0.55
        // of its height and centred, which a full bar line would not satisfy.
        const auto half = std::find_if(halves.begin(), halves.end(),
            [&](const QRectF& r) { return r.top() > top && r.bottom() < top + noteRow; });
        ASSERT_NE(half, halves.end());
        EXPECT_DOUBLE_EQ(half->height(), 0.55 * noteRow);
        EXPECT_NEAR(half->center().y(), top + noteRow / 2, 1e-9);
        EXPECT_LT(half->right(), notes[2].box.left());
        EXPECT_GT(half->left(), notes[1].box.left());
    }
    // Tops are compared with the lyric row's range less 0.1 point at both ends, so the colons of
    // the second note row, which start exactly where the lyric row ends, are not caught by
    // rounding.
    for (const SolfaTextItem& colon : colons)
        EXPECT_FALSE(colon.box.top() > 13 + noteRow - 0.1 && colon.box.top() < 13 + noteRow + lyricRow - 0.1)
            << "no colon in the lyric row";
}

TEST(SolfaSystemLayout, ASlurUnderlinesItsBeatsAndTheSeparatorsBetweenThemInItsVoiceOnly)
{
    SolfaDoc doc = scoreOf(2, 1, 1);
    // Voice 0, from beat 1 to beat 3, both included; beats count from 0.
    doc.systems[0].measures[0].slurs = {{0, 1, 3}};
    const SolfaSystemBlock block = layOut(doc);
    const double noteRow = 1.45 * 11;
    const double bottom = 13 + noteRow;
    // An underline is 0.6 high and ends exactly at the bottom of its note row, so the vertical
    // position tells which voice it belongs to.
    const auto under = rulesWhere(block, [&](const QRectF& r) {
        return qFuzzyCompare(r.height(), 0.6) && std::abs(r.bottom() - bottom) < 1e-9;
    });
    // Content of beat 1, separator and content of beat 2, separator and content of beat 3.
    ASSERT_EQ(under.size(), 5u);
    const auto notes = notesOfRow(block, 13);
    ASSERT_EQ(notes.size(), 4u);
    // The note's text box starts 2 points inside its content box but ends with it, which is why
    // the left end needs the 2 and the right end below does not.
    EXPECT_NEAR(under.front().left(), notes[1].box.left() - 2, 1e-9) << "from the start of beat 1's content box";
    EXPECT_LT(under.front().left(), notes[1].box.left());
    EXPECT_GT(under.front().left(), notes[0].box.right() - 1e-9);
    // Each piece must begin where the one before it ended. A gap at a separator would break the
    // slur into dashes.
    for (std::size_t i = 1; i < under.size(); ++i)
        EXPECT_NEAR(under[i].left(), under[i - 1].right(), 1e-9) << "one continuous line";
    EXPECT_NEAR(under.back().right(), notes[3].box.right(), 1e-9) << "to the end of beat 3's content box";
    // The same search one note row lower, at the bottom of the second voice, must find nothing.
    const auto alto = rulesWhere(block, [&](const QRectF& r) {
        return qFuzzyCompare(r.height(), 0.6) && std::abs(r.bottom() - (bottom + noteRow)) < 1e-9;
    });
    EXPECT_TRUE(alto.empty());
}

TEST(SolfaSystemLayout, ALyricSyllableSpansTheBlankBeatsThatFollowIt)
{
    SolfaDoc doc = scoreOf(1, 1, 1);
    // One verse, one measure: the first syllable is followed by two blanks and so owns beats 0 to
    // 2. Its box ends before the separator of beat 3, which is 0.55 x 11 = 6.05 wide, and the next
    // text starts 2 points after that separator.
    doc.systems[0].lyrics[0] = {{{QStringLiteral("Alléluia"), QString(), QString(), QStringLiteral("Amen")}}};
    const SolfaSystemBlock block = layOut(doc);
    const auto notes = notesOfRow(block, 13);
    ASSERT_EQ(notes.size(), 4u);
    const auto first = textsOf(block, QStringLiteral("Alléluia"));
    const auto last = textsOf(block, QStringLiteral("Amen"));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(first[0].face, faces.lyric);
    EXPECT_NEAR(first[0].box.left(), notes[0].box.left(), 0.2);
    // The group of beats 0 to 2 ends where beat 3's separator starts.
    EXPECT_NEAR(first[0].box.right() + 0.55 * 11 + 2, last[0].box.left(), 0.2);
    // Reaching past the left edge of beat 2's note shows that the box really covers the blank
    // beats and does not stop at its own.
    EXPECT_GT(first[0].box.right(), notes[2].box.left());
    EXPECT_DOUBLE_EQ(first[0].size, doc.typography.lyricsSize) << "the three beats' room is enough";
    // Blank beats must add no text item of their own.
    EXPECT_TRUE(textsOf(block, QString()).empty());
}

TEST(SolfaSystemLayout, ACellTextTooWideForItsRoomShrinksToNoLessThanFourFifths)
{
    struct Case {
        QString text;
        double size;
        double room;
        double expected;
    };
    // The size is multiplied by room / estimated width, with a floor of 0.8 x 11 = 8.8. A room of
    // 55 gives 11 x 55 / 57.2 = 10.58, above the floor; at 60 the text fits and keeps its size,
    // since nothing is ever enlarged.
    const Case cases[] = {
        {QStringLiteral("d.r.m.f.s."), 11, 40, 8.8}, // 57.2 estimated: 7.69 would be too small
        {QStringLiteral("d.r.m.f.s."), 11, 55, 11 * 55 / 57.2},
        {QStringLiteral("d.r.m.f.s."), 11, 60, 11},
        {QStringLiteral("d.r.m.f.s."), 11, 0, 11}, // no room at all: left as it is
        {QStringLiteral("d"), 11, 40, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_DOUBLE_EQ(solfaCellTextSize(c.text, c.size, c.room), c.expected);
    }
}

// A system that needs much less width than the typical one is not stretched over the whole line; a
// filler takes up the rest.
TEST(SolfaSystemLayout, AShortSystemLeavesTheEndOfItsLineEmpty)
{
    SolfaDoc doc = scoreOf(1, 1, 2);
    doc.normalized();
    const double need = solfaSystemNeed(doc, 0);
    // The width shared out between measures and filler: the content width without the 18 points
    // kept on the left for the voice names.
    const double flexible = a4WidthPt - 72 - 18;
    // With typical equal to need, 0.75 x need - need is negative, so there is no filler and the
    // measures reach the margin. With twice the need the filler is 0.5 x need, and the measures
    // get 1 / 1.5, two thirds of the width.
    for (const double typical : {need, 2 * need}) {
        SCOPED_TRACE(typical);
        const SolfaSystemBlock block = layoutSolfaSystem(doc, 0, {}, doc.typography, typical, faces);
        const auto bars = rulesWhere(block, [](const QRectF& r) { return r.width() > 0.7; });
        ASSERT_FALSE(bars.empty());
        // The filler of 0.75 x typical - need takes its share after the measures.
        const double filler = std::max(0.0, 0.75 * typical - need);
        // Shares are whole tenths of a point, as need and filler are each multiplied by 10 and
        // rounded. The tolerance of 0.5 covers what that rounding moves.
        const double end = 18 + flexible * std::round(10 * need) / (std::round(10 * need) + (filler > 0 ? std::round(10 * filler) : 0));
        EXPECT_NEAR(bars.back().right(), end, 0.5);
    }
}

TEST(SolfaSystemLayout, ACrowdedSystemIsScaledDownButNeverBelowAFifth)
{
    SolfaDoc doc = scoreOf(12, 1, 2);
    doc.margins = SolfaMargins{32, 32, 32, 32};
    doc.typography.lyricsSize = 11;
    // Three verses for each of 12 voices give the 36 lyric rows counted in the height below.
    for (int v = 0; v < 12; ++v)
        doc.systems[0].lyrics[v] = SolfaVerses(3, {QStringList(4, QStringLiteral("la")), QStringList(4, QStringLiteral("la"))});
    doc.normalized();
    // 13.2 + 191.4 + 613.8 = 818.4 points, against about 749 available, so the scale comes out
    // near 0.91.
    const double height = 1.2 * 11 + 12 * 1.45 * 11 + 36 * 1.55 * 11;
    const double available = a4HeightPt - 64 - 14 - 15;
    EXPECT_NEAR(solfaSystemScale(doc, 0), available / height, 1e-12);
    EXPECT_LT(solfaSystemScale(doc, 0), 1);

    doc.systems[0].measures[0].marks.append({0, QStringLiteral("mf"), std::nullopt, std::nullopt});
    // The 11 points of the mark row are taken from the room and not added to the height: the row
    // itself is not scaled down.
    EXPECT_NEAR(solfaSystemScale(doc, 0), (available - 11) / height, 1e-12) << "the mark row takes its room first";

    doc.typography.notesSize = 24;
    doc.typography.lyricsSize = 24;
    for (int v = 0; v < 12; ++v)
        doc.systems[0].lyrics[v] = SolfaVerses(8, {QStringList(4, QStringLiteral("la")), QStringList(4, QStringLiteral("la"))});
    // At size 24 with 8 verses the height is 4017.6 points and the plain ratio about 0.18, so the
    // lower limit of 0.2 applies.
    EXPECT_DOUBLE_EQ(solfaSystemScale(doc, 0), 0.2);

    SolfaDoc light = scoreOf(4);
    // Four voices need 77 points. A system with room to spare stays at 1 and is not enlarged.
    EXPECT_DOUBLE_EQ(solfaSystemScale(light, 0), 1);
}

TEST(SolfaSystemLayout, BarLinesOpenEveryMeasureAndCloseSystemsAndTheScore)
{
    SolfaDoc doc = scoreOf(1, 2, 2);
    doc.systems[0].measures[0].barline = QStringLiteral("double");
    doc.normalized();
    const double rowsBottom = 13 + 1.45 * 11;
    // Keeps the rules that span exactly from the band to the bottom of the single note row. This
    // leaves out shorter ones such as slur underlines and the edges of a volta.
    const auto barsOf = [&](int index) {
        const SolfaSystemBlock block = layOut(doc, index);
        return rulesWhere(block, [&](const QRectF& r) {
            return qFuzzyCompare(r.top(), 13.0) && qFuzzyCompare(r.bottom(), rowsBottom);
        });
    };
    // Rounds to tenths so that the widths can be compared as plain lists in spite of floating
    // point noise.
    const auto widthsOf = [](const std::vector<QRectF>& bars) {
        std::vector<double> widths;
        for (const QRectF& bar : bars)
            widths.push_back(std::round(bar.width() * 10) / 10);
        return widths;
    };
    const double right = a4WidthPt - 72;
    // System 0: left of measure 0, its double bar, left of measure 1, the closing line.
    const auto first = barsOf(0);
    // In order: the line opening measure 0, the two lines of its double bar, the line opening
    // measure 1, and the line that closes the system. The double bar belongs to the end of its
    // measure.
    EXPECT_EQ(widthsOf(first), (std::vector<double>{0.8, 0.6, 0.8, 0.8, 0.8}));
    ASSERT_EQ(first.size(), 5u);
    EXPECT_NEAR(first[2].right(), first[3].left(), 1e-9) << "the double bar ends where measure 1 begins";
    EXPECT_NEAR(first[2].left() - first[1].right(), 1.8, 1e-9);
    EXPECT_NEAR(first[4].right(), right, 1e-9);
    // The first bar line stands right after the 18 points of the voice names.
    EXPECT_NEAR(first[0].left(), 18, 1e-9);
    // The last system ends with the end bar: a thin line 1.6 points before a thick one.
    const auto last = barsOf(1);
    // Two opening lines and then the end bar's 0.6 and 2.2. Being the last system, it gets the end
    // bar in place of the single closing line of the first.
    EXPECT_EQ(widthsOf(last), (std::vector<double>{0.8, 0.8, 0.6, 2.2}));
    ASSERT_EQ(last.size(), 4u);
    EXPECT_NEAR(last[3].right(), right, 1e-9);
    EXPECT_NEAR(last[3].left() - last[2].right(), 1.6, 1e-9);
}

TEST(SolfaSystemLayout, TheMeasureBandCarriesItsNumberVoltaAndRepeatTexts)
{
    SolfaDoc doc = scoreOf(1, 1, 2);
    // The second measure is used so that its number, 2, and its volta, "2.", must be kept apart on
    // the page.
    SolfaMeasure& measure = doc.systems[0].measures[1];
    measure.segno = QStringLiteral("S2");
    measure.keyChange = QStringLiteral("G");
    measure.fine = true;
    measure.jump = QStringLiteral("DC");
    measure.volta = 2;
    // The key change to G is printed as the sounding key, two semitones higher, hence "Do = A" in
    // the expected text. The parts are joined by two spaces: segno, key, Fine, jump.
    doc.transpose = 2;
    const SolfaSystemBlock block = layOut(doc);
    const auto texts = textsOf(block, QStringLiteral("§2  Do = A  Fine  D.C."));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].face, faces.bold);
    EXPECT_DOUBLE_EQ(texts[0].size, 7.5);
    EXPECT_EQ(texts[0].align, Qt::AlignRight | Qt::AlignTop);
    // The clip is the measure's own part of the band, so long texts cannot run into the next
    // measure. Its left and right edges serve below as the measure's limits.
    ASSERT_TRUE(texts[0].clip);
    EXPECT_DOUBLE_EQ(texts[0].clip->height(), 13);
    EXPECT_NEAR(texts[0].box.right(), texts[0].clip->right() - 2, 1e-9);
    const auto volta = textsOf(block, QStringLiteral("2."));
    ASSERT_EQ(volta.size(), 1u);
    EXPECT_NEAR(volta[0].box.left(), texts[0].clip->left() + 2, 1e-9);
    // The volta's edges lie at the very top, y = 0, where a relative comparison fails; hence the 1
    // added to both sides.
    auto edges = rulesWhere(block, [](const QRectF& r) { return qFuzzyCompare(r.top() + 1, 1.0); });
    ASSERT_EQ(edges.size(), 2u) << "the volta's top and left edges";
    // Both edges start at the same x. By height, the top edge of 0.6 comes first and the left edge
    // of 10 second.
    std::sort(edges.begin(), edges.end(), [](const QRectF& a, const QRectF& b) { return a.height() < b.height(); });
    EXPECT_EQ(edges[0], QRectF(texts[0].clip->left(), 0, texts[0].clip->width(), 0.6));
    EXPECT_EQ(edges[1], QRectF(texts[0].clip->left(), 0, 0.6, 10));
    for (const QString& number : {QStringLiteral("1"), QStringLiteral("2")}) {
        const auto label = textsOf(block, number);
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].colour, solfaMidGrey);
        EXPECT_DOUBLE_EQ(label[0].size, 7);
    }
}

TEST(SolfaSystemLayout, MarksGoToTheMarkRowOrOverTheirNotes)
{
    SolfaDoc doc = scoreOf(2, 1, 1);
    SolfaMeasure& measure = doc.systems[0].measures[0];
    measure.marks = {
        {0, QStringLiteral("f"), 1, std::nullopt},           // a dynamic of one voice: not printed
        {1, QStringLiteral("f"), std::nullopt, std::nullopt}, // the same for all voices: mark row
        {2, QStringLiteral("allegro"), std::nullopt, std::nullopt},
        {2, QStringLiteral("p"), std::nullopt, std::nullopt},
        {0, QStringLiteral("staccato"), 1, std::nullopt},
        {3, QStringLiteral("accent"), std::nullopt, std::nullopt},
    };
    measure.fermatas = {0};
    const SolfaSystemBlock block = layOut(doc);
    // The printed form is taken from label(), so the test checks where and how marks are set
    // without fixing their wording.
    const QString forte = SolfaMark{1, QStringLiteral("f"), std::nullopt, std::nullopt}.label();
    const auto dynamics = textsOf(block, forte);
    // A single item also proves that the dynamic of one voice on beat 0 was left out.
    ASSERT_EQ(dynamics.size(), 1u);
    EXPECT_EQ(dynamics[0].face, faces.boldItalic);
    EXPECT_DOUBLE_EQ(dynamics[0].size, 8);
    EXPECT_DOUBLE_EQ(dynamics[0].box.height(), 11);
    // Two marks on the same beat share one text, joined by two spaces. The tempo in it turns the
    // whole text bold instead of the bold italic of a dynamic alone.
    const QString tempo = SolfaMark{2, QStringLiteral("allegro"), std::nullopt, std::nullopt}.label() +
        QStringLiteral("  ") + SolfaMark{2, QStringLiteral("p"), std::nullopt, std::nullopt}.label();
    const auto tempoTexts = textsOf(block, tempo);
    ASSERT_EQ(tempoTexts.size(), 1u);
    EXPECT_EQ(tempoTexts[0].face, faces.bold);
    // Over the notes: the fermata on voice 0, the staccato on voice 1, the accent of all voices on voice 0.
    const double top = 13 + 11;
    // The mark row is open here, so the first note row starts at 13 + 11 = 24 and the second 15.95
    // lower.
    const auto notesS = notesOfRow(block, top);
    const auto notesA = notesOfRow(block, top + 1.45 * 11);
    ASSERT_EQ(notesS.size(), 4u);
    ASSERT_EQ(notesA.size(), 4u);
    // A sign over a note shares the note's left edge, starts 0.42 x 11 = 4.62 points above its box
    // and is set at 0.6 of the note size. any_of() is used because a short sign may occur as text
    // elsewhere.
    const auto over = [&](const QString& symbol, const SolfaTextItem& note) {
        const auto found = textsOf(block, symbol);
        return std::any_of(found.begin(), found.end(), [&](const SolfaTextItem& item) {
            return item.face == faces.boldItalic && std::abs(item.box.left() - note.box.left()) < 1e-9 &&
                std::abs(item.box.top() - (note.box.top() - 0.42 * 11)) < 1e-9 && item.size == 0.6 * 11;
        });
    };
    EXPECT_TRUE(over(QStringLiteral("\u2322"), notesS[0]));
    EXPECT_TRUE(over(QStringLiteral("."), notesA[0]));
    EXPECT_TRUE(over(QStringLiteral(">"), notesS[3]));
    // An accent for all voices is drawn once, over the top voice, and not repeated lower down.
    EXPECT_FALSE(over(QStringLiteral(">"), notesA[3]));
    EXPECT_EQ(solfaPdfSymbol(QStringLiteral("portato")), QStringLiteral("\u2013."));
    EXPECT_EQ(solfaPdfSymbol(QStringLiteral("trille")), QStringLiteral("tr"));
    // A mark without a symbol of its own is printed as its name.
    EXPECT_EQ(solfaPdfSymbol(QStringLiteral("inconnu")), QStringLiteral("inconnu"));
}

TEST(SolfaSystemLayout, BracesFrameTheRowsAndPointOutwards)
{
    SolfaDoc doc = scoreOf(2, 1, 1);
    doc.brace = true;
    const SolfaSystemBlock block = layOut(doc);
    ASSERT_EQ(block.items.curves.size(), 2u);
    // The height of the two note rows, 31.9 points; the braces span exactly these, without the
    // band above.
    const double h = 2 * 1.45 * 11;
    const QPainterPath& left = block.items.curves[0].path;
    const QPainterPath& right = block.items.curves[1].path;
    EXPECT_DOUBLE_EQ(block.items.curves[0].width, 0.8);
    // The brace takes 7 points after the 18 of the voice names. Its ends lie at 25, next to the
    // music, and its point at 18.
    EXPECT_EQ(left.elementAt(0), QPointF(25, 13));
    EXPECT_EQ(left.elementAt(left.elementCount() - 1), QPointF(25, 13 + h));
    EXPECT_EQ(left.boundingRect().left(), 18) << "its point at the far left, halfway down";
    EXPECT_NEAR(left.pointAtPercent(0.5).y(), 13 + h / 2, 0.5);
    const double end = a4WidthPt - 72;
    EXPECT_NEAR(right.boundingRect().right(), end, 1e-9);
    // The right brace mirrors the left one: it starts 7 points inside the content's edge and its
    // point touches that edge.
    EXPECT_NEAR(right.elementAt(0).x, end - 7, 1e-9);
    const auto bars = rulesWhere(block, [](const QRectF& r) { return r.width() > 0.7; });
    EXPECT_NEAR(bars.front().left(), 25, 1e-9) << "the measures start after the left brace";
    // The measures lose 7 points on each side, so the last bar line meets the right brace instead
    // of the margin.
    EXPECT_NEAR(bars.back().right(), end - 7, 1e-9);
}

} // namespace
