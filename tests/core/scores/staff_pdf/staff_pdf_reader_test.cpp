// Engraved staff PDFs written by the fixture generator, read through the PDF layer: the systems and signatures the
// analysis finds on them, and what `StaffPdfReader::read` answers for music, text, loose heads and broken files.
#include "core/services/pdf/pdf_error.h"
#include "core/services/score_reading/staff_pdf_reader.h"

#include "tests/core/scores/staff_pdf/staff_pdf_support.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

namespace smufl = testing::smufl;
using testing::StaffNote;
using testing::StaffScore;

using testing::musicFont;

// Gives each test a temporary folder of its own for the PDFs it writes. Scores go two ways from
// here: `analysed` stops at the `Engraving`, so that its systems and signature can be looked at,
// while `read` goes through `StaffPdfReader` to the final score or error.
class StaffPdfTest : public ::testing::Test {
protected:
    QString file(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("score%1.pdf").arg(++files_));
        QFile out(path);
        // A failed write is recorded as a test failure, but the path is still returned. `out`
        // closes when the function ends, so the bytes are written out before a reader opens the
        // file.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return path;
    }

    QString score(const StaffScore& score) { return file(testing::staffPdf(score, musicFont)); }

    // The pages as the reader extracts them, analysed.
    std::unique_ptr<detail::Engraving> analysed(const StaffScore& score)
    {
        return testing::built(testing::drawnPages(score));
    }

    // Waits for the asynchronous read. An error in it is thrown from here, which is what the test
    // of broken files catches.
    std::optional<StaffPdfScore> read(const QString& path) { return test::await(StaffPdfReader::read(path)); }

private:
    QTemporaryDir dir_;
    int files_ = 0;
};

// One measure of quarter notes on each of `staves` staves.
std::vector<std::vector<std::vector<StaffNote>>> quarters(int measures, int staves)
{
    const std::vector<StaffNote> four{{smufl::black, 4}, {smufl::black, 5}, {smufl::black, 6}, {smufl::black, 3}};
    return std::vector(size_t(measures), std::vector(size_t(staves), four));
}

struct Drawn {
    const char* name;
    StaffScore score;
    std::vector<std::vector<size_t>> pages; // staves of each system, page by page
    // These defaults are also what a score without a drawn time must give: 4/4.
    int fifths = 0;
    int beats = 4;
    int beatType = 4;
};

TEST_F(StaffPdfTest, SystemsAndSignaturesOfDrawnScores)
{
    // Two measures fill a system by default, so 4 measures on one staff give two systems, and 6
    // measures at two systems a page give {2, 2} and {2}. Staves join into a system through bar
    // lines drawn across them or through a brace; four staves with neither are four systems. A
    // sharp after the time signature doesn't change the key: -1 stays -1.
    const Drawn cases[] = {
        {"one staff", {.measures = quarters(2, 1)}, {{1}}},
        {"a piano system with a brace",
         {.staves = 2, .clefs = {smufl::gClef, smufl::fClef}, .measures = quarters(2, 2), .braceGlyph = smufl::brace},
         {{2}}},
        {"a piano system joined by its brace alone",
         {.staves = 2, .measures = quarters(2, 2), .braceGlyph = smufl::brace, .barsThrough = false}, {{2}}},
        {"SATB on four staves", {.staves = 4, .measures = quarters(2, 4), .systemsPerPage = 1}, {{4}}},
        {"four staves with bar lines of their own", {.staves = 4, .measures = quarters(2, 4), .barsThrough = false},
         {{1, 1, 1, 1}}},
        {"two systems on a page", {.measures = quarters(4, 1)}, {{1, 1}}},
        {"systems of a later page after the earlier ones",
         {.staves = 2, .measures = quarters(6, 2), .systemsPerPage = 2}, {{2, 2}, {2}}},
        {"a key of 3 flats", {.fifths = -3, .measures = quarters(2, 1)}, {{1}}, -3},
        {"a key of 2 sharps in 3/4", {.fifths = 2, .time = u"3/4"_s, .measures = quarters(2, 1)}, {{1}}, 2, 3, 4},
        {"6/8", {.time = u"6/8"_s, .measures = quarters(2, 1)}, {{1}}, 0, 6, 8},
        {"12/8 on two staves", {.staves = 2, .time = u"12/8"_s, .measures = quarters(2, 2)}, {{2}}, 0, 12, 8},
        {"cut time", {.time = u"¢"_s, .measures = quarters(2, 1)}, {{1}}, 0, 2, 2},
        {"a missing time", {.time = {}, .measures = quarters(2, 1)}, {{1}}},
        {"a clef and a sharp after the time are not the signature",
         {.fifths = -1, .time = u"3/8"_s, .afterTime = {{smufl::fClef, 6}, {smufl::sharp, 8}},
          .measures = quarters(2, 1)},
         {{1}}, -1, 3, 8},
        {"staff lines filled as thin rectangles", {.fifths = 1, .measures = quarters(4, 1), .thinRectangles = true},
         {{1, 1}}, 1},
        {"a landscape page turned by /Rotate",
         {.staves = 2, .fifths = -2, .time = u"2/4"_s, .measures = quarters(2, 2), .rotated = true}, {{2}}, -2, 2, 4},
    };
    for (const Drawn& c : cases) {
        const std::unique_ptr<detail::Engraving> engraving = analysed(c.score);
        std::vector<std::vector<size_t>> pages(engraving->pages.size());
        double previousTop = 0;
        const detail::Page* previousPage = nullptr;
        for (const detail::System& system : engraving->systems) {
            // The page number is the distance of the system's page pointer from the start of
            // `engraving->pages`, which works because systems point into that list. A pointer
            // before it would become a huge number, stopped by the check below before it is used
            // as an index.
            const size_t page = size_t(system.page() - engraving->pages.data());
            ASSERT_LT(page, pages.size()) << c.name;
            pages[page].push_back(system.staves.size());
            // Systems must run down the page, and y grows upwards, so each top is lower than the
            // one before. The first system of a page has nothing to compare with.
            if (system.page() == previousPage)
                EXPECT_LT(system.staves.front().top, previousTop) << c.name;
            previousPage = system.page();
            previousTop = system.staves.front().top;
            for (const detail::Staff& staff : system.staves) {
                EXPECT_NEAR(staff.space(), c.score.space, 0.01) << c.name;
                EXPECT_EQ(staff.page, system.page()) << c.name;
            }
        }
        EXPECT_EQ(pages, c.pages) << c.name;
        EXPECT_EQ(engraving->fifths, c.fifths) << c.name;
        EXPECT_EQ(engraving->beats, c.beats) << c.name;
        EXPECT_EQ(engraving->beatType, c.beatType) << c.name;
    }
}

TEST_F(StaffPdfTest, RotatedPageReadInItsDisplayedFrame)
{
    const std::unique_ptr<detail::Engraving> engraving =
        analysed({.measures = quarters(2, 1), .rotated = true});
    ASSERT_EQ(engraving->systems.size(), 1u);
    const detail::Staff& staff = engraving->systems.front().staves.front();
    // The long side of an A4 sheet, 841.89 points, is the width once the turn is applied. The
    // staff top is then 80 below the upper edge at 595.28, so at 515.28.
    EXPECT_NEAR(engraving->pages.front().width, 841.89, 0.01);
    // Lines that run along the long side of the displayed page.
    EXPECT_NEAR(staff.left, 50, 0.5);
    EXPECT_NEAR(staff.right, 841.89 - 50, 0.5);
    EXPECT_NEAR(staff.top, 595.28 - 80, 0.5);
}

TEST_F(StaffPdfTest, ReadGivesTheScoreOfEngravedMusic)
{
    // `this->` is needed because the variable being declared hides the method of the same name.
    const std::optional<StaffPdfScore> score = read(this->score(
        {.staves = 2, .clefs = {smufl::gClef, smufl::fClef}, .fifths = -3, .time = u"6/8"_s,
         .measures = quarters(4, 2), .braceGlyph = smufl::brace}));
    ASSERT_TRUE(score);
    EXPECT_TRUE(score->brace);
    EXPECT_TRUE(score->xml.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\">"_s));
    // Matched as one string, so the order of the elements counts too. The 480 divisions to a
    // quarter are the ticks of the analysed events.
    EXPECT_TRUE(score->xml.contains(u"<divisions>480</divisions><key><fifths>-3</fifths></key><time><beats>6</beats>"
                                    "<beat-type>8</beat-type></time><staves>2</staves>"_s));
    EXPECT_TRUE(score->xml.contains(u"<clef number=\"2\">"_s));
    EXPECT_TRUE(score->title.isEmpty());
    EXPECT_TRUE(score->text.isEmpty());
}

TEST_F(StaffPdfTest, BraceFlagFromTheBraceGlyphOnly)
{
    struct Case {
        const char* name;
        StaffScore score;
        bool brace;
    };
    // The reversed glyph must not set the flag, although it too is a brace. The last score spreads
    // three systems over two pages, and one flag answers for the whole score.
    const Case cases[] = {
        {"no brace", {.staves = 2, .measures = quarters(2, 2)}, false},
        {"a reversed brace", {.staves = 2, .measures = quarters(2, 2), .braceGlyph = smufl::reversedBrace}, false},
        {"a brace on a later page",
         {.staves = 2, .measures = quarters(6, 2), .systemsPerPage = 2, .braceGlyph = smufl::brace}, true},
    };
    for (const Case& c : cases) {
        const std::optional<StaffPdfScore> score = read(this->score(c.score));
        ASSERT_TRUE(score) << c.name;
        EXPECT_EQ(score->brace, c.brace) << c.name;
    }
}

TEST_F(StaffPdfTest, NothingWithoutEngravedMusic)
{
    struct Case {
        const char* name;
        QByteArray pdf;
    };
    // The text page has neither staff lines nor heads, and the other two lack one of them. The
    // answer is an empty result and not an error, so a caller can tell a readable PDF without
    // music from a broken one.
    const Case cases[] = {
        {"a page of text", testing::textPdf({"Psaume 23", "Le Seigneur est mon berger"})},
        {"note heads without staff lines", testing::staffPdf({.measures = quarters(2, 1), .staffLines = false}, musicFont)},
        {"staff lines, a clef and a key but no note head",
         testing::staffPdf({.fifths = 2, .measures = {{{{smufl::quarterRest, 4}}}}}, musicFont)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(read(file(c.pdf))) << c.name;
}

TEST_F(StaffPdfTest, CrossHeadsAreMusic)
{
    for (int head : {smufl::crossWhole, smufl::crossHalf, smufl::crossBlack}) {
        const std::optional<StaffPdfScore> score =
            read(this->score({.measures = {{{{head, 4}, {head, 6}}}}}));
        EXPECT_TRUE(score) << std::hex << head;
    }
}

TEST_F(StaffPdfTest, BrokenFilesFailWithThePdfError)
{
    // Has a PDF header and a catalog, but the pages object that the catalog names doesn't exist
    // and the trailer is empty.
    const QString damaged = file("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nendobj\ntrailer <<>>\n");
    // The temporary folder is removed at the end of this statement, so the path leads nowhere.
    const QString missing = QTemporaryDir().filePath(u"absent.pdf"_s);
    for (const QString& path : {damaged, missing}) {
        // The failure after `read` is reached only when nothing was thrown. An exception of
        // another type isn't caught here and fails the test as well.
        try {
            read(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const PdfError& error) {
            EXPECT_TRUE(error.message().startsWith(u"PDF illisible"_s)) << error.message().toStdString();
        }
    }
}

} // namespace
} // namespace sorel
