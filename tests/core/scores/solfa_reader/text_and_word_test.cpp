// Plain text and Word documents read as lines of columns: line ends, tabs, paragraphs and breaks, runs, table rows
// joined cell by cell, content controls, and the failures of a damaged or hostile .docx. The .docx files are
// packed here from small XML bodies.
#include "core/services/importers/import_format_error.h"
#include "core/services/score_reading/solfa_document_reader.h"

#include "tests/support/zip_bytes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sorel {
namespace {

// The part of a source line these tests compare: its text, its position and whether its columns
// are positions. Glyphs and heights are left out and checked separately.
struct TextLine {
    QString text;
    // Counts lines from 0, so the exact comparison of doubles holds here.
    double y = 0;
    // True by default, so that the expected lines outside tables can leave it out; lines from
    // table rows are written with false.
    bool positional = true;
    bool operator==(const TextLine&) const = default;
};

// GoogleTest finds this by the namespace of its argument and uses it for the elements of a vector
// that differs, as in: 1 (table) "A | C".
void PrintTo(const TextLine& line, std::ostream* out)
{
    *out << line.y << (line.positional ? " " : " (table) ") << '"' << line.text.toStdString() << '"';
}

// Turns the reader's result into values that can be compared and printed. The order is kept, so a
// case checks the sequence of the lines too.
std::vector<TextLine> textSummary(const QList<SourceLine>& lines)
{
    std::vector<TextLine> out;
    for (const SourceLine& line : lines)
        out.push_back({line.text(), line.y(), line.positional()});
    return out;
}

// Wraps a body in the root element that declares the w prefix. The body is inserted unchecked,
// which lets the tests of damaged files pass in bytes that are not UTF-8 or a huge run of blanks.
QByteArray documentXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
}

// The smallest package the tests read: the document entry, which holds all the text, and an empty
// list of content types.
QByteArray docxOf(const QByteArray& body)
{
    return test::zipBytes({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", documentXml(body)}});
}

// xml:space="preserve" marks the blanks as content; the row of blank cells below depends on it for
// its paragraph of two spaces. The text is not escaped, so it must not contain & or <.
QByteArray paragraph(const QByteArray& text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Takes finished XML, not text, so a cell can hold several paragraphs or a whole nested table.
QByteArray cell(const QByteArray& paragraphs)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + paragraphs + "</w:tc>";
}

} // namespace

TEST(SolfaTextDocument, LinesEndAtEveryKindOfTerminator)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<TextLine> lines;
    };
    const Case cases[] = {
        {"CR LF, lone CR, lone LF", QStringLiteral("d :r\r\nm :f\rs :l\n"),
            {{QStringLiteral("d :r"), 0}, {QStringLiteral("m :f"), 1}, {QStringLiteral("s :l"), 2}}},
        {"empty lines kept, none after the last end", QStringLiteral("a\n\n\r\nb\n"),
            {{QStringLiteral("a"), 0}, {QString(), 1}, {QString(), 2}, {QStringLiteral("b"), 3}}},
        {"no final end", QStringLiteral("a\nb"), {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}}},
        {"a lone end", QStringLiteral("\r\n"), {{QString(), 0}}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textSummary(SolfaDocumentReader::text(c.text)), c.lines) << c.name;

    // A tab at column 3 reaches column 8, where the next character starts.
    const QList<SourceLine> tabbed = SolfaDocumentReader::text(QStringLiteral("abc\td"));
    ASSERT_EQ(tabbed.size(), 1);
    const QList<SolfaGlyph>& glyphs = tabbed[0].glyphs();
    ASSERT_EQ(glyphs.size(), 5);
    // The tab is a single glyph, a blank five columns wide from 3 to 8. The text therefore shows
    // one blank, while the positions keep the alignment.
    EXPECT_EQ(glyphs[3].ch, QStringLiteral(" "));
    EXPECT_EQ(glyphs[3].x0, 3);
    EXPECT_EQ(glyphs[3].x1, 8);
    EXPECT_EQ(glyphs[4].x0, 8);
    // One line is one unit high, the same unit in which y counts.
    EXPECT_EQ(tabbed[0].height(), 1);
}

TEST(SolfaWordDocument, ReadsParagraphsRunsAndTables)
{
    // These w:tab elements define stops in the paragraph's properties and share their name with
    // the tab character of a run. Read by name alone, they would put three blanks before
    // "Soprano".
    const QByteArray tabStops =
        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"left\" w:pos=\"1440\"/>"
        "<w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs></w:pPr><w:r><w:t>Soprano</w:t></w:r></w:p>";
    // The cells have two paragraphs and one. The row is joined by the index of the paragraph,
    // giving "A | C" and then "B | ", where the missing entry stays empty but the separator
    // remains.
    const QByteArray row = "<w:tr>" + cell(paragraph("A") + paragraph("B")) + cell(paragraph("C")) + "</w:tr>";
    // One cell holds an empty paragraph, the other only blanks. The row gives no line and uses up
    // no number: "après" comes at 3, right after the two lines of the row before.
    const QByteArray emptyRow = "<w:tr>" + cell("<w:p/>") + cell(paragraph("  ")) + "</w:tr>";
    // The inner paragraph becomes the second entry of the left cell, so it is paired with the
    // empty second entry of the right one: "outer | right", then "inner | ".
    const QByteArray nested = "<w:tr>" + cell(paragraph("outer") + "<w:tbl><w:tr>" + cell(paragraph("inner")) + "</w:tr></w:tbl>")
        + cell(paragraph("right")) + "</w:tr>";
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<TextLine> lines;
    };
    // The check after the loop takes the tab case by its index, 2. A case added before it would
    // shift that index.
    const Case cases[] = {
        {"a break splits a paragraph, an empty one still counts",
            "<w:p><w:r><w:t>d :r</w:t><w:br/><w:t>m :f</w:t></w:r></w:p><w:p/>" + paragraph("s"),
            {{QStringLiteral("d :r"), 0}, {QStringLiteral("m :f"), 1}, {QString(), 2}, {QStringLiteral("s"), 3}}},
        {"bold and italic runs joined, spaces kept",
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">d :r </w:t></w:r>"
            "<w:r><w:rPr><w:i/></w:rPr><w:t>.m</w:t></w:r></w:p>",
            {{QStringLiteral("d :r .m"), 0}}},
        {"a tab in a run and a symbol",
            "<w:p><w:r><w:t>S</w:t><w:tab/><w:t>d</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:t>r</w:t></w:r></w:p>",
            {{QStringLiteral("S d r"), 0}}},
        {"tab stops of the paragraph are no tabs", tabStops, {{QStringLiteral("Soprano"), 0}}},
        {"a table row, cell by cell; an empty row gives nothing",
            paragraph("avant") + "<w:tbl><w:tblPr/>" + row + emptyRow + "</w:tbl>" + paragraph("après"),
            {{QStringLiteral("avant"), 0}, {QStringLiteral("A | C"), 1, false}, {QStringLiteral("B | "), 2, false},
                {QStringLiteral("après"), 3}}},
        {"a nested table's paragraphs are entries of the outer cell", "<w:tbl>" + nested + "</w:tbl>",
            {{QStringLiteral("outer | right"), 0, false}, {QStringLiteral("inner | "), 1, false}}},
        {"a content control is read like the body",
            paragraph("1") + "<w:sdt><w:sdtPr><w:alias w:val=\"Couplet\"/></w:sdtPr><w:sdtContent>" + paragraph("d :r")
                + "<w:tbl>" + row + "</w:tbl></w:sdtContent></w:sdt>" + "<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr>",
            {{QStringLiteral("1"), 0}, {QStringLiteral("d :r"), 1}, {QStringLiteral("A | C"), 2, false},
                {QStringLiteral("B | "), 3, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textSummary(SolfaDocumentReader::docx(docxOf(c.body))), c.lines) << c.name;

    // Tab glyphs keep their columns: "S" then a tab to column 8.
    const QList<SourceLine> tabbed = SolfaDocumentReader::docx(docxOf(cases[2].body));
    ASSERT_FALSE(tabbed.isEmpty());
    // Glyph 0 is "S", glyph 1 the tab and glyph 2 the "d". The text "S d r" shows only one blank,
    // so the jump to column 8 is visible in the positions alone.
    EXPECT_EQ(tabbed[0].glyphs().at(2).x0, 8);
}

TEST(SolfaWordDocument, ADocumentWithoutBodyIsEmpty)
{
    // The root element is there but has no w:body. That is an empty document and not an error,
    // unlike a package in which word/document.xml itself is absent.
    const QByteArray bytes = test::zipBytes({{"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"}});
    EXPECT_TRUE(SolfaDocumentReader::docx(bytes).isEmpty());
}

TEST(SolfaWordDocument, RefusesDamagedAndHostileFiles)
{
    // Two megabytes of blanks pack into a few kilobytes: far more than 200 times the file.
    const QByteArray bomb = test::zipBytes({{"word/document.xml", documentXml(QByteArray(2 << 20, ' '))}});
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
        // False where the message goes on after the fixed beginning with details that the test
        // does not pin down.
        bool whole;  // the message, else its beginning
    };
    // An empty file gives the same message as an archive without the document entry. In the UTF-8
    // case the byte C3 announces a second byte of the same character, which 28 cannot be. In the
    // broken XML the body closes while its paragraph is still open.
    const Case cases[] = {
        {"no document entry", test::zipBytes({{"word/styles.xml", "<w:styles/>"}}),
            QStringLiteral("Document Word illisible (word/document.xml absent)."), true},
        {"not a ZIP", QByteArray("PK\x03\x04 rien d'autre"), QStringLiteral("Document Word illisible : "), false},
        {"empty file", QByteArray(), QStringLiteral("Document Word illisible (word/document.xml absent)."), true},
        {"not UTF-8", test::zipBytes({{"word/document.xml", documentXml(paragraph("\xC3\x28"))}}),
            QStringLiteral("Document Word illisible : word/document.xml n'est pas en UTF-8."), true},
        {"broken XML", test::zipBytes({{"word/document.xml", "<w:document><w:body><w:p></w:body>"}}),
            QStringLiteral("Document Word illisible : "), false},
        {"a ZIP bomb", bomb, QStringLiteral("Document Word illisible : "), false},
    };
    for (const Case& c : cases) {
        try {
            // The result is dropped, since only the exception matters. An exception of another
            // type is not caught here and fails the test, so every kind of damage has to arrive as
            // ImportFormatError.
            SolfaDocumentReader::docx(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ImportFormatError& error) {
            if (c.whole)
                EXPECT_EQ(error.message(), c.message) << c.name;
            else
                EXPECT_TRUE(error.message().startsWith(c.message)) << c.name << ": " << error.message().toStdString();
            // Holds for every case, the broken XML included: the message speaks of a Word document
            // and not of an XML file.
            EXPECT_FALSE(error.message().contains(QStringLiteral("Fichier XML"))) << c.name;
        }
    }
}

} // namespace sorel
