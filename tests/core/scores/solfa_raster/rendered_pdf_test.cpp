// Real PDF pages read by the sol-fa reader with MuPDF's render: the bars and rules a page draws around its note
// lines reach the lines and the margins, and a page without a note line of three ':' is not rendered.
#include "core/services/score_reading/solfa_document_reader.h"

#include "tests/core/pdf/pdf/pdf_fixture.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace sorel {
namespace {

using testing::PdfFixture;

QByteArray textAt(double x, double y, const QByteArray& text)
{
    return "BT /F1 10 Tf " + QByteArray::number(x) + " " + QByteArray::number(y) + " Td (" + text + ") Tj ET\n";
}

// Bars across the line whose baseline is at `baseline` (y upward), at each x, 0.5 point wide.
QByteArray barsAt(std::initializer_list<double> xs, double baseline)
{
    QByteArray content;
    for (const double x : xs)
        content += QByteArray::number(x) + " " + QByteArray::number(baseline - 10) + " 0.5 25 re f\n";
    return content;
}

struct Read {
    QList<SourceLine> lines;
    std::optional<SolfaMargins> margins;
};

Read readPages(const std::function<void(PdfFixture&, const QByteArray&)>& pages)
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(testing::sansFont, "LaSorelSans", 80, 32, 0);
    pages(pdf, "/Font << /F1 " + QByteArray::number(font) + " 0 R >>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partition.pdf"));
    pdf.save(path);
    Read read;
    read.lines = test::await(
        SolfaDocumentReader::pdf(path, [&read](const SolfaMargins& margins) { read.margins = margins; }));
    return read;
}

const SourceLine* lineWith(const QList<SourceLine>& lines, const QString& text)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const SourceLine& l) { return l.text() == text; });
    return found == lines.end() ? nullptr : &*found;
}

TEST(SolfaRenderedPdf, BarsAndRulesReachTheNoteLineAndTheMargins)
{
    const Read read = readPages([](PdfFixture& pdf, const QByteArray& resources) {
        // A bar before the notes (left of all text), two after them, and a rule under the first notes.
        pdf.page(textAt(100, 700, "d :r :m :f") + barsAt({90, 160, 190}, 700) + "100 696 40 0.5 re f\n"
                + textAt(100, 600, "d :r") + barsAt({90, 160, 190}, 600),
            resources, 595.28, 842);
    });
    const SourceLine* notes = lineWith(read.lines, QStringLiteral("d :r :m :f"));
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->bars().size(), 3);
    EXPECT_NEAR(notes->bars()[0], 90.25, 0.5);
    EXPECT_NEAR(notes->bars()[1], 160.25, 0.5);
    EXPECT_NEAR(notes->bars()[2], 190.25, 0.5);
    ASSERT_EQ(notes->underlines().size(), 1);
    EXPECT_NEAR(notes->underlines()[0].first, 100, 1);
    EXPECT_NEAR(notes->underlines()[0].second, 140, 1);
    ASSERT_TRUE(notes->ink() && notes->stroke());
    EXPECT_GT(*notes->ink(), 0);
    EXPECT_LT(*notes->stroke(), 2);

    // Two ':' make a note line inside a rendered page.
    const SourceLine* shortNotes = lineWith(read.lines, QStringLiteral("d :r"));
    ASSERT_TRUE(shortNotes);
    EXPECT_EQ(shortNotes->bars().size(), 3);

    // The bar left of the text sets the left margin.
    ASSERT_TRUE(read.margins);
    EXPECT_NEAR(read.margins->left, 90.5, 0.6);
}

TEST(SolfaRenderedPdf, APageWithoutThreeColonsOnALineIsNotRendered)
{
    const Read read = readPages([](PdfFixture& pdf, const QByteArray& resources) {
        pdf.page(textAt(100, 700, "d :r") + textAt(100, 650, "m :f") + barsAt({90, 160}, 700), resources, 595.28, 842);
    });
    ASSERT_EQ(read.lines.size(), 2);
    for (const SourceLine& line : read.lines) {
        EXPECT_TRUE(line.bars().isEmpty());
        EXPECT_FALSE(line.ink());
    }
    ASSERT_TRUE(read.margins);
    EXPECT_NEAR(read.margins->left, 100, 1);
}

} // namespace
} // namespace sorel
