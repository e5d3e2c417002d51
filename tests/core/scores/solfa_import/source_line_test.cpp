// Source lines as the document readers build them: plain-text layout, folded digits, the dominant font, and the
// result record every importer returns.
#include "core/models/solfa/solfa_source.h"

#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Every glyph gets the same box from 0 to 1, because the style tests count glyphs and never look
// at where they stand.
SolfaGlyph styled(const char* ch, const char* family, double size, bool bold = false, bool italic = false)
{
    return {QString::fromUtf8(ch), 0, 1, SolfaFontStyle{QString::fromUtf8(family), size, bold, italic}};
}

} // namespace

TEST(SourceLine, PlainTextTakesOneColumnPerUnitAndTabsToTheNextStop)
{
    // The glyph field is an index into glyphs(), while x0 and x1 are columns. The two part ways
    // after a tab, which is one glyph but may span several columns.
    struct Case {
        QString text;
        qsizetype glyph;
        double x0;
        double x1;
    };
    // Stops lie every eight columns, and a tab runs to the next one strictly after its start.
    // After seven letters it starts at 7 and covers one column, to 8. After eight letters it
    // already stands on a stop, so it covers eight more, from 8 to 16.
    const Case cases[] = {
        {QStringLiteral("a\tb"), 0, 0, 1},
        {QStringLiteral("a\tb"), 1, 1, 8},
        {QStringLiteral("a\tb"), 2, 8, 9},
        {QStringLiteral("abcdefgh\tx"), 8, 8, 16},
        {QStringLiteral("abcdefg\tx"), 7, 7, 8},
        {QStringLiteral("abcdefg\tx"), 8, 8, 9},
    };
    for (const Case& c : cases) {
        const SourceLine line = SourceLine::fromText(c.text, 3);
        const SolfaGlyph& glyph = line.glyphs().at(c.glyph);
        EXPECT_EQ(glyph.x0, c.x0) << c.text.toStdString() << " glyphe " << c.glyph;
        EXPECT_EQ(glyph.x1, c.x1) << c.text.toStdString() << " glyphe " << c.glyph;
    }
    // With false as the third argument the tab's glyph reads back as a space. The 3 passed as line
    // index becomes y, and plain text carries no drawn geometry, so bars and font style stay
    // empty.
    const SourceLine line = SourceLine::fromText(QStringLiteral("a\tb"), 3, false);
    EXPECT_EQ(line.glyphs().at(1).ch, QStringLiteral(" "));
    EXPECT_EQ(line.y(), 3);
    EXPECT_EQ(line.height(), 1);
    EXPECT_FALSE(line.positional());
    EXPECT_TRUE(line.bars().isEmpty());
    EXPECT_FALSE(line.ink());
    EXPECT_FALSE(line.fontStyle());
}

TEST(SourceLine, TextFoldsForeignDigitsAndKeepsOtherCharacters)
{
    struct Case {
        const char* written;
        const char* text;
    };
    const Case cases[] = {
        {"\U0001D7CF\U0001D7D0", "12"},        // bold mathematical digits
        {"\U0001D7E2\U0001D7FF", "09"},        // sans-serif 0 and monospace 9: every run of ten
        {"\uFF11\uFF12 \uFF1A", "12 \uFF1A"}, // full-width digits; the full-width colon stays
        {"\u0661\u0662\u0663", "123"},         // Arabic-Indic
        {"\u06F4\u06F5", "45"},                // extended Arabic-Indic
        {"Dô \U0001F3B5 d", "Dô \U0001F3B5 d"}, // another character outside the BMP stays whole
    };
    // Both paths are checked because fromText cuts a mathematical digit into two surrogate glyphs.
    // text() has to join the pair before folding it, so four glyphs read "12" and positions in the
    // text are not glyph indexes.
    for (const Case& c : cases) {
        const QString written = QString::fromUtf8(c.written);
        EXPECT_EQ(normalizeDigits(written), QString::fromUtf8(c.text)) << c.written;
        EXPECT_EQ(SourceLine::fromText(written, 0).text(), QString::fromUtf8(c.text)) << c.written;
    }
    // One glyph per UTF-16 unit: the surrogates of one character are two columns.
    const SourceLine line = SourceLine::fromText(QString::fromUtf8("\U0001F3B5x"), 0);
    // The size is asserted first, since at(2) is out of range on a shorter list.
    ASSERT_EQ(line.glyphs().size(), 3);
    EXPECT_EQ(line.glyphs().at(2).x0, 2);
}

TEST(SourceLine, BlankWhenOnlySpacesAndTabs)
{
    EXPECT_TRUE(SourceLine::fromText(QStringLiteral(" \t  \t"), 0).isBlank());
    EXPECT_TRUE(SourceLine::fromText(QString(), 0).isBlank());
    // The no-break space is put in a hand-built glyph, so it reaches isBlank() without passing
    // through fromText.
    EXPECT_TRUE(SourceLine({{QString(QChar(0x00A0)), 0, 4, std::nullopt}}, 0, 10).isBlank());
    EXPECT_FALSE(SourceLine::fromText(QStringLiteral("  d"), 0).isBlank());
}

TEST(SolfaFontStyle, DominantStyleIsTheMostFrequentKeyWithItsUpperMedianSize)
{
    // The key leaves out the size, so glyphs of one face in several sizes vote together. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((SolfaFontStyle{QStringLiteral("Times New Roman"), 10, false, true}.key()),
        QStringLiteral("Times New Roman|false|true"));

    struct Case {
        const char* name;
        QList<SolfaGlyph> glyphs;
        std::optional<SolfaFontStyle> style;
    };
    const SolfaGlyph plainA{QStringLiteral("a"), 0, 1, std::nullopt};
    // Votes are counted per key first, then the size is taken from the winner's glyphs alone. In
    // the bold and italic case, bold Arial wins two to one; its sorted sizes are 9 and 14, and the
    // upper median is 14. In the tie, Times and Arial have three glyphs each, and Times wins
    // because it opens the line.
    const Case cases[] = {
        {"median of three", {styled("a", "Arial", 10), styled("b", "Arial", 12), styled("c", "Arial", 11)},
            SolfaFontStyle{QStringLiteral("Arial"), 11, false, false}},
        {"upper median of two", {styled("a", "Arial", 10), styled("b", "Arial", 12)},
            SolfaFontStyle{QStringLiteral("Arial"), 12, false, false}},
        {"unstyled majority never counts", {plainA, plainA, plainA, styled("b", "Arial", 9, true)},
            SolfaFontStyle{QStringLiteral("Arial"), 9, true, false}},
        {"blank glyphs never count", {styled(" ", "Times", 8), styled(" ", "Times", 8), styled("x", "Arial", 9)},
            SolfaFontStyle{QStringLiteral("Arial"), 9, false, false}},
        {"tie to the key met first",
            {styled("a", "Times", 8), styled("a", "Arial", 9), styled("a", "Arial", 9), styled("a", "Times", 8),
                styled("a", "Times", 8), styled("a", "Arial", 9)},
            SolfaFontStyle{QStringLiteral("Times"), 8, false, false}},
        {"bold and italic make other keys",
            {styled("a", "Arial", 9, true), styled("a", "Arial", 9, false, true), styled("a", "Arial", 14, true)},
            SolfaFontStyle{QStringLiteral("Arial"), 14, true, false}},
        {"nothing styled", {plainA}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SolfaFontStyle::of(c.glyphs), c.style) << c.name;
        EXPECT_EQ((SourceLine(c.glyphs, 0, 10).fontStyle()), c.style) << c.name;
    }
}

TEST(SolfaImportResult, StartsWithoutKeyTimeOrNotes)
{
    // Declared without braces, so the false flags have to come from the type itself; adding braces
    // here could hide a lost default.
    SolfaImportResult result;
    result.doc = SolfaDoc::empty(QStringLiteral("Cantique"));
    EXPECT_FALSE(result.keyFound);
    EXPECT_FALSE(result.timeFound);
    EXPECT_TRUE(result.notes.isEmpty());
    result.notes.append(QStringLiteral("Tonalité supposée : Do."));
    EXPECT_EQ(result.notes.size(), 1);
}

TEST(SourceLineFixtures, ReadPlainAndPositionedLines)
{
    // The path is joined from adjacent literals at compile time, so SOREL_TEST_DATA must expand to
    // a string literal.
    const QList<SourceLine> lines = test::readSourceLines(QStringLiteral(SOREL_TEST_DATA "/fixture_forms.json"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text(), QStringLiteral("d :r | m"));
    EXPECT_EQ(lines[0].y(), 0);
    EXPECT_EQ(lines[1].text(), QStringLiteral("d  r"));
    // Index 3 is the r, after the d and two spaces.
    EXPECT_EQ(lines[1].glyphs().at(3).x0, 90);
    // Drawn bars are kept apart from the text: this line reads "d  r" with no bar character,
    // unlike the typed bar of the first line.
    EXPECT_EQ(lines[1].bars(), QList<double>({70, 99}));
    EXPECT_EQ(lines[1].underlines(), (QList<std::pair<double, double>>{{72, 96}}));
    EXPECT_EQ(lines[1].fontStyle(), (SolfaFontStyle{QStringLiteral("Times"), 10, true, false}));
    EXPECT_EQ(lines[1].ink(), 0.25);
    EXPECT_EQ(lines[2].glyphs().at(1).x1, 90);
    // The style differs from the line before, bold Times against italic Arial, so one carried over
    // between lines would show here.
    EXPECT_EQ(lines[2].fontStyle(), (SolfaFontStyle{QStringLiteral("Arial"), 9, false, true}));
    EXPECT_EQ(lines[2].y(), 140);
}
