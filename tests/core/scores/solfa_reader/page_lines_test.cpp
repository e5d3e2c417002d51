// A PDF page's characters grouped into lines, on characters placed by hand (no PDF): which characters are kept,
// rows and groups, stray small marks, word spaces, letter-spaced titles, column cuts and merged fragments.
#include "core/services/score_reading/pdf_page_lines.h"

#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sorel {
namespace {

using detail::PageChar;
using detail::PageText;

constexpr double testPageHeight = 800;
// Every big character is this high, so the page's median height is this too.
constexpr double letterHeight = 10;

struct PageLine {
    QString text;
    double y = 0;
    double height = letterHeight;
    bool operator==(const PageLine&) const = default;
};

void PrintTo(const PageLine& line, std::ostream* out)
{
    *out << '"' << line.text.toStdString() << "\" at " << line.y << " height " << line.height;
}

std::vector<PageLine> pageSummary(const QList<SourceLine>& lines)
{
    std::vector<PageLine> out;
    for (const SourceLine& line : lines)
        out.push_back({line.text(), line.y(), line.height()});
    return out;
}

// The box of a character from x0 to x1 centred on cy (y downward), as a text page gives it (y upward).
PdfBox boxAt(double x0, double x1, double cy, double h)
{
    return {x0, testPageHeight - cy - h / 2, x1, testPageHeight - cy + h / 2};
}

// A page's text written unit by unit with its boxes.
class PageWriter {
public:
    // `text` from `x`, each unit `width` wide; a blank unit gets an empty box, as generated spaces do.
    PageWriter& put(const QString& text, double x, double cy, double h = letterHeight, double width = 5)
    {
        for (const QChar c : text) {
            if (c.isSpace())
                unit(c, boxAt(x, x, cy, 0));
            else
                unit(c, boxAt(x, x + width, cy, h));
            x += width;
        }
        return *this;
    }
    PageWriter& unit(QChar c, PdfBox box)
    {
        page_.text += c;
        page_.boxes.push_back(box);
        return *this;
    }
    PageWriter& lineBreak()
    {
        unit(QLatin1Char('\r'), {});
        return unit(QLatin1Char('\n'), {});
    }
    std::vector<PageLine> lines(const std::vector<PageChar>& drawn = {}) const
    {
        return pageSummary(detail::pageLines(page_, drawn, testPageHeight));
    }
    const PageText& page() const { return page_; }

private:
    PageText page_;
};

QList<SolfaGlyph> glyphsOf(const QString& text, double x, std::optional<SolfaFontStyle> style = {})
{
    return test::glyphLine(text, x, 5, 0, letterHeight, {}, std::move(style)).glyphs();
}

QString textOf(const QList<SolfaGlyph>& glyphs)
{
    QString text;
    for (const SolfaGlyph& glyph : glyphs)
        text += glyph.ch;
    return text;
}

} // namespace

TEST(PdfPageLines, KeepsOnlyCharactersWithAnInkBox)
{
    EXPECT_TRUE(PageWriter().lines().empty());
    EXPECT_TRUE(PageWriter().put(QStringLiteral("   "), 0, 100).lineBreak().lines().empty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PdfBox box;
    };
    // "ab", a space, a character with this box, then "cd" 1 point further: the space before the dropped
    // character still separates the words.
    const Case cases[] = {
        {"zero height", boxAt(10, 15, 100, 0)},
        {"not a number", PdfBox{10, nan, 15, nan}},
        {"infinite", PdfBox{10, 700, inf, 710}},
        {"infinitely high", PdfBox{10, -inf, 15, inf}},
    };
    for (const Case& c : cases) {
        PageWriter page;
        page.put(QStringLiteral("ab "), 0, 100).unit(QLatin1Char('x'), c.box).put(QStringLiteral("cd"), 11, 100);
        EXPECT_EQ(page.lines(), (std::vector<PageLine>{{QStringLiteral("ab cd"), 100}})) << c.name;
    }
    // So does a character past the last box.
    PageWriter shortBoxes;
    shortBoxes.put(QStringLiteral("ab cd"), 0, 100);
    PageText cut = shortBoxes.page();
    cut.text += QStringLiteral("ef");
    EXPECT_EQ(pageSummary(detail::pageLines(cut, {}, testPageHeight)), (std::vector<PageLine>{{QStringLiteral("ab cd"), 100}}));
}

TEST(PdfPageLines, RowsFollowTextLinesAndHeights)
{
    struct Case {
        const char* name;
        bool lineBreak;
        QString second;
        double x;
        double cy;
        double h;
        std::vector<PageLine> lines;
    };
    const Case cases[] = {
        // Characters of one text line overlapping "ab" stay in its row; after line breaks they start their own.
        {"same text line", false, QStringLiteral("cd"), 2, 100, 10, {{QStringLiteral("acbd"), 100}}},
        {"after CR LF and empty lines", true, QStringLiteral("cd"), 2, 100, 10,
            {{QStringLiteral("ab"), 100}, {QStringLiteral("cd"), 100}}},
        {"big and 1.2 heights away", false, QStringLiteral("cd"), 10, 112, 10,
            {{QStringLiteral("ab"), 100}, {QStringLiteral("cd"), 112}}},
        {"big and closer", false, QStringLiteral("cd"), 10, 111, 10, {{QStringLiteral("abcd"), 105.5}}},
        {"small however far", false, QStringLiteral("'"), 10, 88, 5, {{QStringLiteral("ab'"), 100}}},
    };
    for (const Case& c : cases) {
        PageWriter page;
        page.put(QStringLiteral("ab"), 0, 100);
        if (c.lineBreak)
            page.lineBreak().lineBreak().lineBreak();
        page.put(c.second, c.x, c.cy, c.h);
        EXPECT_EQ(page.lines(), c.lines) << c.name;
    }
}

TEST(PdfPageLines, RowsSideBySideFormOneGroupUnlessTheyOverlap)
{
    struct Case {
        double x;  // of the second row; the first ends at 20
        std::size_t lines;
    };
    const Case cases[] = {{40, 1}, {19.5, 1}, {10, 2}};
    for (const Case& c : cases) {
        PageWriter page;
        page.put(QStringLiteral("d :r"), 0, 100).lineBreak().put(QStringLiteral("m :f"), c.x, 102);
        const std::vector<PageLine> lines = page.lines();
        EXPECT_EQ(lines.size(), c.lines) << "second row at " << c.x;
        if (c.x == 40) {
            EXPECT_EQ(lines.front().text, QStringLiteral("d :r m :f"));
        }
    }
}

TEST(PdfPageLines, SmallMarksJoinTheNearestLine)
{
    // Note letters on one text line, their ":" and "." set small on another, as some writers place them; an octave
    // mark too far from any line stands alone.
    PageWriter page;
    page.put(QStringLiteral("d"), 0, 100).put(QStringLiteral("r"), 12, 100).put(QStringLiteral("m"), 24, 100);
    page.lineBreak().put(QStringLiteral("s"), 0, 130).put(QStringLiteral("l"), 12, 130);
    page.lineBreak();
    page.unit(QLatin1Char(':'), boxAt(9, 11, 102, 4)).unit(QLatin1Char('.'), boxAt(22.5, 23.5, 103, 2));
    page.unit(QLatin1Char(','), boxAt(40, 42, 150, 3));
    EXPECT_EQ(page.lines(), (std::vector<PageLine>{
                                {QStringLiteral("d :r .m"), 100}, {QStringLiteral("s l"), 130}, {QStringLiteral(","), 150, 3}}));
}

TEST(PdfPageLines, WordSpacesAfterCommasApostrophesAndDrawnLetters)
{
    struct Case {
        QString ch;
        double gap;
        bool spaceBefore;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral(","), 5, true, QStringLiteral("l,")},
        {QStringLiteral(","), 9.5, false, QStringLiteral("l ,")},
        {QStringLiteral("\u2019"), 1, true, QStringLiteral("l\u2019")},
        {QStringLiteral("a"), 1, true, QStringLiteral("l a")},
        {QStringLiteral("a"), 1, false, QStringLiteral("la")},
        {QStringLiteral("a"), 5, false, QStringLiteral("l a")},
    };
    for (const Case& c : cases) {
        PageWriter page;
        page.put(QStringLiteral("l"), 0, 100);
        if (c.spaceBefore)
            page.put(QStringLiteral(" "), 5, 100);
        page.put(c.ch, 5 + c.gap, 100);
        EXPECT_EQ(page.lines().front().text, c.text) << c.ch.toStdString() << " after a gap of " << c.gap;
    }

    // An apostrophe the page draws as an outline: the text's space after it is the writer's, not a word gap.
    const PageChar drawn{QStringLiteral("\u2019"), 100, 10, false, std::nullopt, 5, 7.5};
    PageWriter withDrawn;
    withDrawn.put(QStringLiteral("l "), 0, 100).put(QStringLiteral("a"), 8, 100);
    EXPECT_EQ(withDrawn.lines({drawn}).front().text, QStringLiteral("l\u2019a"));
    PageWriter asText;
    asText.put(QStringLiteral("l"), 0, 100).put(QStringLiteral("\u2019 "), 5, 100, letterHeight, 2.5).put(QStringLiteral("a"), 8, 100);
    EXPECT_EQ(asText.lines().front().text, QStringLiteral("l\u2019 a"));
}

TEST(PdfPageLines, LetterSpacedTitlesAreClosedUp)
{
    // Letters 5 wide, each followed by a space glyph of `letterGap`, words by `wordGap`.
    const auto spaced = [](const QString& text, double letterGap, double wordGap) {
        QList<SolfaGlyph> glyphs;
        double x = 0;
        for (const QString& word : text.split(QLatin1Char(' '))) {
            if (!glyphs.isEmpty()) {
                glyphs.append({QStringLiteral(" "), x, x + wordGap, std::nullopt});
                x += wordGap;
            }
            for (qsizetype i = 0; i < word.size(); ++i) {
                if (i > 0) {
                    glyphs.append({QStringLiteral(" "), x, x + letterGap, std::nullopt});
                    x += letterGap;
                }
                glyphs.append({QString(word.at(i)), x, x + 5, std::nullopt});
                x += 5;
            }
        }
        return glyphs;
    };
    struct Case {
        QString text;
        QString result;
    };
    const Case cases[] = {
        {QStringLiteral("GRAND DIEU"), QStringLiteral("GRAND DIEU")},
        {QStringLiteral("Ô JÉSUS"), QStringLiteral("Ô JÉSUS")},
        // Sol-fa notes, too few words, dynamics, and note lines keep their spaces.
        {QStringLiteral("drmfs ltd"), QStringLiteral("d r m f s l t d")},
        {QStringLiteral("ABC D"), QStringLiteral("A B C D")},
        {QStringLiteral("FPf pA"), QStringLiteral("F P f p A")},
        {QStringLiteral("A:B CD"), QStringLiteral("A : B C D")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(detail::letterSpaced(spaced(c.text, 2, 8))), c.result) << c.text.toStdString();
}

TEST(PdfPageLines, ColumnsAreCutAtWideGaps)
{
    const SolfaFontStyle notes{QStringLiteral("Arial"), 10, false, false};
    const SolfaFontStyle lyrics{QStringLiteral("Times New Roman"), 10, false, true};
    struct Case {
        const char* name;
        QString left;
        double gap;
        QString right;
        bool styled;  // the right part in the lyrics' font
        QStringList parts;
    };
    const QString noteText = QStringLiteral("d :r :m");
    const Case cases[] = {
        {"a lyric 4 heights from the notes", noteText, 40, QStringLiteral("Jesu ô"), false,
            {noteText, QStringLiteral("Jesu ô")}},
        {"a lyric nearer in the same font", noteText, 30, QStringLiteral("Jesu ô"), false,
            {noteText + QString(6, QLatin1Char(' ')) + QStringLiteral("Jesu ô")}},
        {"a lyric nearer in another font", noteText, 15, QStringLiteral("Jesu ô"), true,
            {noteText, QStringLiteral("Jesu ô")}},
        {"a verse number", QStringLiteral("Hymne"), 40, QStringLiteral("2. Jesu"), false,
            {QStringLiteral("Hymne"), QStringLiteral("2. Jesu")}},
        {"a row of dots", QStringLiteral("Titre"), 40, QStringLiteral(". . ."), false,
            {QStringLiteral("Titre"), QStringLiteral(". . .")}},
        {"a word after a word", QStringLiteral("Titre"), 40, QStringLiteral("Mot"), false,
            {QStringLiteral("Titre") + QString(8, QLatin1Char(' ')) + QStringLiteral("Mot")}},
        {"notes after notes", noteText, 40, QStringLiteral("s :l"), false,
            {noteText + QString(8, QLatin1Char(' ')) + QStringLiteral("s :l")}},
    };
    for (const Case& c : cases) {
        QList<SolfaGlyph> glyphs = glyphsOf(c.left + QString(int(c.gap / 5), QLatin1Char(' ')), 0, notes);
        glyphs.append(glyphsOf(c.right, glyphs.constLast().x1, c.styled ? lyrics : notes));
        QStringList parts;
        for (const QList<SolfaGlyph>& part : detail::splitColumns(glyphs, letterHeight))
            parts.append(textOf(part));
        EXPECT_EQ(parts, c.parts) << c.name;
    }
}

TEST(PdfPageLines, FragmentsInsideALongerLineAreMerged)
{
    // The note line's glyphs are 5 wide from 0: "d" 0..5, blanks, ":" 15..20, "r" 20..25 and so on.
    const SourceLine notes = test::glyphLine(QStringLiteral("d  :r  :m  :f"), 0, 5, 100, letterHeight);
    struct Case {
        const char* name;
        double x;
        double y;
        std::vector<PageLine> lines;
    };
    const Case cases[] = {
        {"between two notes", 10, 103, {{QStringLiteral("d x:r :m :f"), 100}}},
        {"over a note", 17, 103, {{QStringLiteral("d  :r  :m  :f"), 100}, {QStringLiteral("x"), 103}}},
        {"half a height away", 10, 105, {{QStringLiteral("d  :r  :m  :f"), 100}, {QStringLiteral("x"), 105}}},
        {"past its end", 70, 103, {{QStringLiteral("d  :r  :m  :f"), 100}, {QStringLiteral("x"), 103}}},
    };
    for (const Case& c : cases) {
        const SourceLine fragment = test::glyphLine(QStringLiteral("x"), c.x, 5, c.y, letterHeight);
        EXPECT_EQ(pageSummary(detail::mergeFragments({notes, fragment})), c.lines) << c.name;
    }
}

} // namespace sorel
