// The lines around note lines: marks, chords, measure numbers and voltas, each read whole or not at all, and
// placed on the cell under which they stand.
#include "core/services/solfa/solfa_import_steps.h"

#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

SourceLine text(const char* written)
{
    return SourceLine::fromText(QString::fromUtf8(written), 0);
}

QStringList labels(const QList<PlacedMark>& marks)
{
    QStringList written;
    for (const auto& [x, mark] : marks)
        written.append(mark.code == u"text" ? QStringLiteral("text:") + mark.text.value_or(QString()) : mark.code);
    return written;
}

QStringList words(const char* list)
{
    return QString::fromUtf8(list).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(MarkLine, MarksStandOverTheCellsBelowThem)
{
    // Plain text: columns are positions. The f stands over the third cell of the second measure.
    const auto plainNotes = asNoteLine(text("d :r :m | f :s :l |"));
    const auto plainMarks = asMarks(text("                f"));
    ASSERT_TRUE(plainNotes && plainMarks);
    ASSERT_EQ(plainMarks->marks.size(), 1);
    EXPECT_EQ(plainMarks->marks[0].second.code, QStringLiteral("f"));
    EXPECT_EQ(nearestCell(*plainNotes, plainMarks->marks[0].first, false), (CellPlace{1, 2}));

    // Glyphs: the mark's glyph stands at the l's position while its column would be that of the r.
    const auto pdfNotes = asNoteLine(test::glyphLine(QStringLiteral("d :r :m | f :s :l |"), 100, 6, 0, 10));
    const auto pdfMarks = asMarks(test::glyphLine(QStringLiteral("   f"), 178, 6, -12, 10));
    ASSERT_TRUE(pdfNotes && pdfMarks);
    EXPECT_EQ(pdfMarks->marks[0].first, 196);
    EXPECT_EQ(nearestCell(*pdfNotes, pdfMarks->marks[0].first, false), (CellPlace{1, 2}));
    EXPECT_EQ(nearestCell(*plainNotes, 3, false), (CellPlace{0, 1}));
}

TEST(MarkLine, ReadsWholeLinesOfMarksOrNothing)
{
    struct Case {
        const char* line;
        const char* marks; // codes, text marks as text:words; empty for none
        double firstX;
    };
    const Case cases[] = {
        {"   f", "f", 3},
        {"m f", "mf", 0},                              // a dynamic drawn in two pieces
        {"m          f", "", -1},                      // too far apart for one dynamic: m is a word
        {"  \U0001D110  ", "fermata", 3},              // a fermata placed at the middle of its glyphs
        {"Refrain", "text:Refrain", 0},
        {"p   cresc.   f", "p cresc f", 0},
        {"f Amen", "", -1},                            // a mark and a word: lyrics
        {"Lentement et avec beaucoup de douceur, comme une prière", "", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        const auto read = asMarks(text(c.line));
        const QStringList expected = words(c.marks);
        ASSERT_EQ(read.has_value(), !expected.isEmpty()) << c.line;
        if (!read)
            continue;
        EXPECT_EQ(labels(read->marks), expected) << c.line;
        EXPECT_EQ(read->marks[0].first, c.firstX) << c.line;
        EXPECT_TRUE(read->warnings.isEmpty()) << c.line;
    }
}

TEST(MarkLine, AnUnknownWordAmongMarksIsWarnedAndSkipped)
{
    const auto read = asMarks(text("D.C.   Fin   \U0001D110   Zorglub"));
    ASSERT_TRUE(read);
    EXPECT_EQ(labels(read->marks), QStringList({QStringLiteral("text:D.C."), QStringLiteral("text:Fin"),
                                       QStringLiteral("fermata")}));
    EXPECT_EQ(read->marks[0].first, 0);
    EXPECT_EQ(read->marks[2].first, 14); // the middle of the sign's two columns
    EXPECT_EQ(read->warnings, QStringList{QStringLiteral("Indication inconnue « Zorglub » ignorée.")});
}

TEST(MarkLine, ChordLines)
{
    struct Case {
        const char* line;
        const char* chords;
    };
    const Case cases[] = {
        {"G D/F# Em (C)", "G D/F# Em C"},
        {"Ré Mi Sol", ""}, // no chord starts with a capital A to G
        {"Do Ré Mi", "Do Ré Mi"},
        {"A", ""},
        {"Am", "Am"},
        {"C  Jesosy", ""},
    };
    for (const Case& c : cases) {
        const auto read = asChords(text(c.line));
        const QStringList expected = words(c.chords);
        ASSERT_EQ(read.has_value(), !expected.isEmpty()) << c.line;
        if (!read)
            continue;
        QStringList chords;
        for (const auto& [x, chord] : *read)
            chords.append(chord);
        EXPECT_EQ(chords, expected) << c.line;
    }
    // Each chord on the cell under its left edge.
    const auto notes = asNoteLine(text("d :r :m :f"));
    const auto chords = asChords(text("C  G7 Am"));
    ASSERT_TRUE(notes && chords);
    QList<int> cells;
    for (const auto& [x, chord] : *chords)
        cells.append(nearestCell(*notes, x, false)->cell);
    EXPECT_EQ(cells, QList<int>({0, 1, 2}));
}

TEST(MarkLine, NumberRowsCountUpwards)
{
    struct Case {
        const char* line;
        const char* numbers;
    };
    const Case cases[] = {
        {"12  13  14", "12 13 14"},
        {"1 2 3 4", "1 2 3 4"},
        {"1 2 rit. 3", "1 2 3"},
        {"12 13 7 15", "12 13 15"},
        {"5 4 3", ""},
        {"12a", ""},
        {"12a 13 14", "12a 13 14"},
        {"1 2 Refrain", ""},
        {"1 2 3 4 Refrain", "1 2 3 4"},
        {"\uFF11\uFF12 \uFF11\uFF13", "12 13"},
        {"\u0661 \u0662 \u0663", "1 2 3"},
        {"1. Jesosy ô", ""},
    };
    for (const Case& c : cases) {
        const auto items = numberItems(text(c.line));
        const QStringList expected = words(c.numbers);
        ASSERT_EQ(items.has_value(), !expected.isEmpty()) << c.line;
        if (!items)
            continue;
        QStringList numbers;
        for (const Item& item : *items)
            numbers.append(item.text);
        EXPECT_EQ(numbers, expected) << c.line;
    }
    EXPECT_EQ(asNumbers(text("12  13  14")), QList<double>({1, 5, 9}));
    // A number row is no line of marks, but the marks among its numbers are read.
    EXPECT_FALSE(asMarks(text("12  13  14")));
    EXPECT_EQ(labels(asMarks(text("1 2 rit. 3"), true)->marks), QStringList{QStringLiteral("rit")});
    EXPECT_EQ(labels(numberLineMarks(text("1 2 3 4 Refrain"))), QStringList{QStringLiteral("text:Refrain")});
    EXPECT_EQ(numberLineMarks(text("1 2 3 4 Refrain")).at(0).first, 11.5);
}

TEST(MarkLine, Voltas)
{
    const auto numbersOf = [](const QList<Volta>& voltas) {
        QList<int> numbers;
        for (const Volta& volta : voltas)
            numbers.append(volta.number);
        return numbers;
    };
    EXPECT_EQ(numbersOf(asVoltas(text("1ère fois"))), QList<int>{1});
    EXPECT_EQ(numbersOf(asVoltas(text("  2e fois"))), QList<int>{2});
    EXPECT_EQ(numbersOf(asVoltas(text("2nd time"))), QList<int>{2});
    EXPECT_TRUE(asVoltas(text("3.")).isEmpty()); // a bare number is a volta only when underlined

    SourceLineGeometry underlined;
    underlined.underlines = {{150, 200}};
    const QList<Volta> third = asVoltas(test::glyphLine(QStringLiteral("3."), 152, 6, 0, 10, underlined));
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].number, 3);
    EXPECT_EQ(third[0].left, 150);
    EXPECT_EQ(third[0].right, 200);

    // "1." and "2." over the last measures, each on its own bracket.
    SourceLineGeometry brackets;
    brackets.underlines = {{100, 160}, {170, 230}};
    const QList<Volta> endings =
        asVoltas(test::glyphLine(QStringLiteral("1.           2."), 102, 6, 0, 10, brackets));
    ASSERT_EQ(endings.size(), 2);
    EXPECT_EQ(numbersOf(endings), QList<int>({1, 2}));
    EXPECT_EQ(endings[1].left, 170);
    EXPECT_EQ(endings[1].right, 230);

    // A verse number before its words is neither a volta, nor numbers, nor marks, nor chords: it stays a lyric
    // line, underlined or not.
    SourceLineGeometry lyricRule;
    lyricRule.underlines = {{100, 130}, {150, 190}};
    for (const SourceLine& line : {text("1. Jesosy ô"), test::glyphLine(QStringLiteral("1. Jesosy ô"), 100, 6, 0, 10, lyricRule)}) {
        EXPECT_TRUE(asVoltas(line).isEmpty());
        EXPECT_FALSE(asNumbers(line));
        EXPECT_FALSE(asMarks(line));
        EXPECT_FALSE(asMarks(line, true));
        EXPECT_FALSE(asChords(line));
        EXPECT_FALSE(asNoteLine(line));
    }
}
