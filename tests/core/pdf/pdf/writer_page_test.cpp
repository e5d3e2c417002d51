// A page as a word processor exports it (LibreOffice Writer, from the committed writer_page.docx): subset fonts,
// one text object a word or a line, aligned and centred lines, a tab. Its text reads line by line as written,
// with each character's font and size.
#include "tests/core/pdf/pdf/pdf_support.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

using testing::onPdfThread;

const PdfTextPage& writerPage()
{
    static const PdfTextPage page = onPdfThread([] {
        return PdfDocument::open(QStringLiteral(SOREL_TEST_DATA "/writer_page.pdf")).textPage(0);
    });
    return page;
}

// The drawn characters of the line that starts with `first`, up to its end.
std::vector<const PdfChar*> lineOf(QStringView first)
{
    const auto& chars = writerPage().chars;
    const QString text = writerPage().text();
    const qsizetype at = text.indexOf(first);
    std::vector<const PdfChar*> line;
    for (size_t i = size_t(at); at >= 0 && i < chars.size() && chars[i].unicode != u'\r'; ++i)
        if (!chars[i].generated)
            line.push_back(&chars[i]);
    return line;
}

TEST(WriterPage, ReadsLineByLineAsWritten)
{
    // The three spaces and the tab each read as one space.
    EXPECT_EQ(writerPage().text(),
        QStringLiteral("Cantique 12 : Grâce infinie\r\nDo = Sol 4/4\r\nPour chœur à quatre voix\r\n"
                       "| d :r |m :f |s :- |\r\n| m,:s,|d :r |m :- |\r\nGrâ-ce in-fi-nie, ô Dieu"));
}

TEST(WriterPage, AlignedLinesStandWhereTheyWereSet)
{
    // A4 with margins of 2 cm: the right-aligned line ends at the right margin, the centred one is centred.
    const double pageWidth = 595.3;
    const double margin = 56.7;
    const auto right = lineOf(u"Do = Sol");
    ASSERT_FALSE(right.empty());
    EXPECT_NEAR(right.back()->box.right, pageWidth - margin, 1.5);
    const auto centred = lineOf(u"Pour chœur");
    ASSERT_FALSE(centred.empty());
    EXPECT_NEAR((centred.front()->box.left + centred.back()->box.right) / 2, pageWidth / 2, 2);
    const auto left = lineOf(u"| d :r");
    ASSERT_FALSE(left.empty());
    // The pen starts at the margin; a monospaced bar's ink stands a side bearing further.
    EXPECT_NEAR(left.front()->origin.x, margin, 0.5);
}

TEST(WriterPage, CharactersCarryTheSubsetFontTheyWereDrawnIn)
{
    const struct {
        const char16_t* line;
        const char* baseFont;
        double size;
        bool italic;
    } table[] = {
        {u"Cantique", "BAAAAA+LiberationSerif-Bold", 18, false},
        {u"Do = Sol", "CAAAAA+LiberationSans", 10, false},
        {u"Pour chœur", "DAAAAA+LiberationSerif-Italic", 11, true},
        {u"| d :r", "EAAAAA+DejaVuSansMono", 12, false},
        {u"Grâ-ce", "CAAAAA+LiberationSans", 11, false},
    };
    for (const auto& row : table) {
        const QString line = QString::fromUtf16(row.line);
        const auto chars = lineOf(line);
        ASSERT_FALSE(chars.empty()) << line.toStdString();
        for (const PdfChar* c : chars) {
            ASSERT_TRUE(c->font) << line.toStdString();
            EXPECT_EQ(c->font->baseFont, QString::fromLatin1(row.baseFont)) << line.toStdString();
            EXPECT_NEAR(c->fontSize, row.size, 1e-3) << line.toStdString();
            EXPECT_EQ((c->font->flags & 0x40) != 0, row.italic) << line.toStdString();
        }
    }
}

} // namespace
} // namespace sorel
