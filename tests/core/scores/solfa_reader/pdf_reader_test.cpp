// PDF files read into stacked lines through the PDF layer: fonts of the characters, pages one below the other,
// the margins of the content reported once, a page exported by a word processor, and files without text or
// behind a password.
#include "core/services/pdf/pdf_error.h"
#include "core/services/score_reading/solfa_document_reader.h"

#include "tests/core/pdf/pdf/pdf_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sorel {
namespace {

using testing::PdfFixture;

// Page size in points. The height enters the stacking test as a whole number: the same line on the
// next page is expected 842 + 50 = 892 lower, compared with EXPECT_DOUBLE_EQ.
constexpr double a4Width = 595.28;
constexpr double a4Height = 842;

// What one reading gave: the lines it returned and what its callback saw on the way, so that a
// test can check both after the reading has ended.
struct PdfRead {
    QList<SourceLine> lines;
    // One entry per call of the callback, in order. A list instead of a single value lets the
    // tests tell no report, one report and a repeated report apart.
    std::vector<SolfaMargins> margins;
    // Every call of the margins' callback was on the reading's thread.
    bool onCallersThread = true;
};

// Waits with test::await for the reading to end and returns its lines together with the margins
// gathered by the callback. The callback writes into the local `read` by reference, so it must not
// run after this function has returned. An error of the reading leaves here as an exception.
PdfRead readPdf(const QString& path)
{
    PdfRead read;
    // Taken before the reading starts, so that the callback compares its own thread with that of
    // the caller.
    QThread* const caller = QThread::currentThread();
    read.lines = test::await(SolfaDocumentReader::pdf(path, [&read, caller](const SolfaMargins& margins) {
        read.margins.push_back(margins);
        // One call on another thread leaves the flag false for good. It also stays true when no
        // call came at all, so it says something only beside a check of the number of margins.
        read.onCallersThread = read.onCallersThread && QThread::currentThread() == caller;
    }));
    return read;
}

// Goes through a real file, because the reader takes a path. The directory is deleted with `dir`
// on return, so the reading has to be over by then; readPdf waits for that.
PdfRead readFixture(const PdfFixture& fixture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partition.pdf"));
    fixture.save(path);
    return readPdf(path);
}

// Text drawn at (x, y) in the page's frame (y upward) with font /F1 at `size`.
QByteArray textAt(double x, double y, const QByteArray& text, double size = 10)
{
    // textAt(100, 760, "Titre") gives "BT /F1 10 Tf 100 760 Td (Titre) Tj ET". The text goes
    // between the parentheses as it is, without escaping, so it must hold no backslash and no
    // unbalanced parenthesis. The page's resources must define /F1.
    return "BT /F1 " + QByteArray::number(size) + " Tf " + QByteArray::number(x) + " " + QByteArray::number(y) + " Td ("
        + text + ") Tj ET\n";
}

// Finds the line with exactly this text; `occurrence` counts from 0. The pointer leads into
// `lines` and is valid only while that list lives unchanged.
const SourceLine* lineWithText(const QList<SourceLine>& lines, const QString& text, int occurrence = 0)
{
    // The count goes down only on a line whose text matches, since && stops before it otherwise.
    // With occurrence 1 the first match compares 1 with 0 and leaves 0, and the second match is
    // returned.
    for (const SourceLine& line : lines)
        if (line.text() == text && occurrence-- == 0)
            return &line;
    return nullptr;
}

// One style as a short text for the comparison with the expected lines, for example "Georgia 9
// italique", or "-" where a line has no style. A change of this format has to be made in the
// expected file too.
QString styleText(const std::optional<SolfaFontStyle>& style)
{
    if (!style)
        return QStringLiteral("-");
    return QStringLiteral("%1 %2%3%4")
        .arg(style->family)
        .arg(style->size)
        .arg(style->bold ? QStringLiteral(" gras") : QString())
        .arg(style->italic ? QStringLiteral(" italique") : QString());
}

} // namespace

TEST(SolfaPdfFonts, StylesFollowWeightFlagsAndNames)
{
    // Weight, flags and name vary separately, so that each sign of bold or italic is tested
    // without the others: "Arial-BOLDMT" is bold at weight 400, and "SegoeUI-Black" is bold with
    // weight 0.
    const auto font = [](const QString& name, int weight, int flags) {
        return std::make_shared<const PdfFont>(PdfFont{name, weight, flags});
    };
    struct Case {
        const char* name;
        std::shared_ptr<const PdfFont> font;
        double size;
        std::optional<SolfaFontStyle> style;
    };
    // The longest name that still gives a style. The limit counts bytes and not characters: 128
    // letters é take two bytes each in UTF-8, 256 in all, and are refused like 256 plain letters.
    const QString longName = QString(255, QLatin1Char('A'));
    const Case cases[] = {
        {"subset of a known family", font(QStringLiteral("ABCDEF+TimesNewRomanPSMT"), 400, 32), 11.3,
            SolfaFontStyle{QStringLiteral("Times New Roman"), 11.5, false, false}},
        {"heavy stems", font(QStringLiteral("Literata"), 700, 32), 10, SolfaFontStyle{QStringLiteral("Literata"), 10, true, false}},
        {"named bold at weight 400", font(QStringLiteral("Arial-BOLDMT"), 400, 32), 9.74,
            SolfaFontStyle{QStringLiteral("Arial"), 9.5, true, false}},
        {"named black", font(QStringLiteral("SegoeUI-Black"), 0, 32), 12, SolfaFontStyle{QStringLiteral("Segoe UI"), 12, true, false}},
        {"italic flag", font(QStringLiteral("Georgia"), 400, 0x40), 8.75, SolfaFontStyle{QStringLiteral("Georgia"), 9, false, true}},
        {"named oblique", font(QStringLiteral("Helvetica-Oblique"), 400, 32), 10,
            SolfaFontStyle{QStringLiteral("Helvetica"), 10, false, true}},
        {"a name of 255 bytes", font(longName, 400, 32), 10, SolfaFontStyle{longName, 10, false, false}},
        {"a name of 256 bytes", font(longName + QLatin1Char('B'), 400, 32), 10, std::nullopt},
        {"a name of 128 two-byte letters", font(QString(128, QChar(0x00E9)), 400, 32), 10, std::nullopt},
        {"no font (a generated space)", nullptr, 0, std::nullopt},
    };
    PdfTextPage page;
    for (const Case& c : cases) {
        PdfChar ch;
        ch.unicode = u'a';
        ch.fontSize = c.size;
        ch.font = c.font;
        page.chars.push_back(ch);
    }
    const QList<std::optional<SolfaFontStyle>> styles = detail::pageFontStyles(page);
    // Has to stop the test on a mismatch, because the loop runs over the styles and uses the same
    // index in `cases`.
    ASSERT_EQ(styles.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i], cases[i].style) << cases[i].name;
}

TEST(SolfaPdfReader, StacksPagesAndReportsTheMarginsOnce)
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(testing::sansFont, "LaSorelSans", 80, 32, 0);
    // The object number returned for the font becomes the reference behind /F1, the name textAt
    // draws with. Both pages share it.
    const QByteArray resources = "/Font << /F1 " + QByteArray::number(font) + " 0 R >>";
    // Page 1 sets the top (about 75 points) and the right (about 80); page 2 the left (60) and the bottom (about
    // 45). Page 2 starts higher and ends further left, which must not count.
    pdf.page(textAt(100, 760, "Titre") + textAt(100, 700, "d :r :m") + textAt(500, 600, "fin") + textAt(100, 100, "bas"),
        resources, a4Width, a4Height);
    // "haut" lies only 842 - 815 = 27 points below the page's edge. Taking the smallest top of the
    // pages would give that instead of the top of page 1.
    pdf.page(textAt(100, 815, "haut") + textAt(100, 700, "d :r :m") + textAt(60, 400, "gauche") + textAt(100, 50, "pied"),
        resources, a4Width, a4Height);
    const PdfRead read = readFixture(pdf);

    // The same text stands on the same baseline of both pages, so the two lines differ only by the
    // offset of the second page.
    const SourceLine* first = lineWithText(read.lines, QStringLiteral("d :r :m"));
    const SourceLine* second = lineWithText(read.lines, QStringLiteral("d :r :m"), 1);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(second->y() - first->y(), a4Height + 50);
    EXPECT_EQ(second->height(), first->height());
    // y() grows downward and lies near the middle of the line: the baseline is 842 - 700 = 142
    // below the page's top, and half the line's height is taken off.
    EXPECT_NEAR(first->y(), a4Height - 700 - first->height() / 2, 3);
    EXPECT_TRUE(std::is_sorted(read.lines.begin(), read.lines.end(),
        [](const SourceLine& a, const SourceLine& b) { return a.y() < b.y(); }));
    const std::optional<SolfaFontStyle> style = first->fontStyle();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->family, QStringLiteral("La Sorel Sans"));
    EXPECT_EQ(style->size, 10);

    // One report for two pages. It must be an ASSERT, since front() needs an entry.
    ASSERT_EQ(read.margins.size(), 1u);
    EXPECT_TRUE(read.onCallersThread);
    const SolfaMargins& margins = read.margins.front();
    // The expected values follow from the drawn text: "gauche" starts at 60; the baseline of
    // "Titre" is 842 - 760 = 82 from the top, less the height of its letters; "fin" starts 595.28
    // - 500 = 95.28 from the right edge, less its width; "pied" stands on 50. The tolerances leave
    // room for the shapes of the letters.
    EXPECT_NEAR(margins.left, 60, 2);
    EXPECT_NEAR(margins.top, 72, 8);
    EXPECT_NEAR(margins.right, 83, 6);
    EXPECT_NEAR(margins.bottom, 49, 6);
}

TEST(SolfaPdfReader, ALonePageEndingHalfwayGetsItsTopAsBottom)
{
    PdfFixture pdf;
    const int font = pdf.trueTypeFont(testing::sansFont, "LaSorelSans", 80, 32, 0);
    pdf.page(textAt(100, 760, "d :r :m") + textAt(100, 420, "s :l :t"),
        "/Font << /F1 " + QByteArray::number(font) + " 0 R >>", a4Width, a4Height);
    const PdfRead read = readFixture(pdf);
    ASSERT_EQ(read.margins.size(), 1u);
    EXPECT_NEAR(read.margins.front().top, 72, 8);
    // Compared exactly, because the top is taken over as the bottom. The empty space under the
    // last line is about 420 points and must not be reported as a margin.
    EXPECT_EQ(read.margins.front().bottom, read.margins.front().top);
}

TEST(SolfaPdfReader, APageOnlyOfImagesGivesNothing)
{
    PdfFixture pdf;
    // Two by two gray pixels of 8 bits make 4 bytes. The length is passed explicitly because the
    // data begins with a zero byte, at which a plain C string would end.
    const int image = pdf.stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8",
        QByteArray("\x00\xff\xff\x00", 4));
    pdf.page("q 200 0 0 200 100 400 cm /Im1 Do Q", "/XObject << /Im1 " + QByteArray::number(image) + " 0 R >>");
    const PdfRead read = readFixture(pdf);
    EXPECT_TRUE(read.lines.isEmpty());
    // The callback is not called at all when there is no text, so a caller cannot wait for margins
    // to learn that the reading is over.
    EXPECT_TRUE(read.margins.empty());
}

TEST(SolfaPdfReader, UnreadableFilesFailWithThePdfLayersError)
{
    QTemporaryDir dir;
    PdfFixture pdf;
    pdf.page("", "");
    const QString locked = dir.filePath(QStringLiteral("verrou.pdf"));
    // A standard security handler whose user password is not empty.
    pdf.save(locked,
        "/Encrypt << /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + QByteArray(64, 'a') + "> /U <"
            + QByteArray(64, 'b') + "> >> /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]");
    struct Case {
        QString path;
        QString message;  // its beginning
    };
    const Case cases[] = {
        {locked, QStringLiteral("PDF protégé par un mot de passe.")},
        {dir.filePath(QStringLiteral("absent.pdf")), QStringLiteral("PDF illisible : ")},
    };
    for (const Case& c : cases) {
        // Set by the callback; it must still be false after the failure, so no margins are
        // reported for a file that cannot be read.
        bool called = false;
        // The error comes out of test::await as an exception. ADD_FAILURE records a missing error
        // without leaving the loop, so the next case still runs.
        try {
            test::await(SolfaDocumentReader::pdf(c.path, [&called](const SolfaMargins&) { called = true; }));
            ADD_FAILURE() << c.path.toStdString() << ": no error";
        } catch (const PdfError& error) {
            EXPECT_TRUE(error.message().startsWith(c.message)) << error.message().toStdString();
        }
        EXPECT_FALSE(called);
    }
}

TEST(SolfaPdfReader, AWordProcessorPageReadsAsItsExpectedLines)
{
    // Exported from solfa_page.odt beside it: a bold title, an information line, note lines and italic lyrics.
    const PdfRead read = readPdf(QStringLiteral(SOREL_TEST_DATA "/solfa_page.pdf"));
    // Everything is gathered as text first: one line of margins, then one line per source line
    // with y, height, text and style separated by tabs.
    QStringList actual;
    ASSERT_EQ(read.margins.size(), 1u);
    const SolfaMargins& m = read.margins.front();
    actual.append(QStringLiteral("marges %1 %2 %3 %4").arg(m.left).arg(m.top).arg(m.right).arg(m.bottom));
    // Text and style go into one call of arg(), which fills both places in a single pass. A
    // percent sign followed by a digit in the text is therefore not taken for a place to fill.
    for (const SourceLine& line : read.lines)
        actual.append(QStringLiteral("%1\t%2\t%3\t%4")
                          .arg(line.y(), 0, 'f', 1)
                          .arg(line.height(), 0, 'f', 1)
                          .arg(line.text(), styleText(line.fontStyle())));
    QFile file(QStringLiteral(SOREL_TEST_DATA "/solfa_page.lines.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Dropping empty parts removes the one after the final line end, which would otherwise have no
    // counterpart in `actual`.
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Joined into one string on each side, so that a failure shows a difference of lines and not
    // two long lists.
    EXPECT_EQ(actual.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

} // namespace sorel
