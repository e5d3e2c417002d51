// What the page pass reads from a rendered sol-fa page, on rasters drawn pixel by pixel: bar lines of every
// width and their joins, the band above the letters, full and half bars, braces, volta brackets, underlines, ink,
// and the pages it cannot read.
#include "core/services/score_reading/solfa_page_raster.h"

#include "tests/core/scores/solfa_raster/raster_canvas.h"
#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorel {
namespace {

using detail::analyzePage;
using detail::Span;
using test::glyphLine;
using test::pixels;
using test::RasterCanvas;

// A note line of 10 glyphs 6 points wide from x = 40 to 100, centred on y = 100 (row 200), 10 points high: its
// text band covers rows 179 to 221, the band above its letters rows 170 to 188.
SourceLine noteLine(const QString& text = QStringLiteral("d :r :m :f"))
{
    return glyphLine(text, 40, 6, 100, 10);
}

// A bar `width` pixels wide from column c over rows r0..r1.
QRect bar(int c, int width = 1, int r0 = 170, int r1 = 230)
{
    return pixels(c, r0, c + width - 1, r1);
}

SourceLine analysed(const RasterCanvas& canvas, const SourceLine& line)
{
    const PdfRaster raster = canvas.raster();
    const detail::PageAnalysis analysis = analyzePage(&raster, {line}, 0);
    EXPECT_EQ(analysis.lines.size(), 1);
    return analysis.lines.value(0, line);
}

// The line on a white page where `ink` is black.
SourceLine analysed(const std::vector<QRect>& ink, const SourceLine& line)
{
    RasterCanvas canvas;
    canvas.fill(ink);
    return analysed(canvas, line);
}

TEST(SolfaPageBars, WidthsJoinsBandsAndHalfBars)
{
    struct Case {
        const char* name;
        std::vector<QRect> ink;
        SourceLine line;
        QList<double> bars;
        QList<double> thick;
        QList<double> half;
    };
    // Bars of 50 points from row 170 to 270, half bars of 24 from row 176 to 224: both cross the text band.
    const auto fullBar = [](int c) { return bar(c, 1, 170, 270); };
    const auto halfBar = [](int c) { return bar(c, 1, 176, 224); };
    std::vector<QRect> fourFull = {fullBar(100), fullBar(120), fullBar(140), fullBar(160)};
    std::vector<QRect> sixHalf = fourFull;
    for (const int c : {170, 174, 178, 182, 186, 190})
        sixHalf.push_back(halfBar(c));
    std::vector<QRect> sevenHalf = sixHalf;
    sevenHalf.push_back(halfBar(194));
    std::vector<QRect> shortFull = {halfBar(170)};
    for (const int c : {100, 120, 140, 160})
        shortFull.push_back(bar(c, 1, 170, 248));

    const Case cases[] = {
        {"a bar of 1 pixel is thin", {bar(100)}, noteLine(), {50}, {}, {}},
        {"a bar of 2 pixels is thin only", {bar(100, 2)}, noteLine(), {50.25}, {}, {}},
        {"a bar of 4 pixels is thick", {bar(100, 4)}, noteLine(), {50.75}, {50.75}, {}},
        {"a bar of 14 pixels is thick", {bar(100, 14)}, noteLine(), {53.25}, {53.25}, {}},
        {"a block of 15 pixels is no bar", {bar(100, 15)}, noteLine(), {}, {}, {}},
        {"a bar crossing 80 % of the band is none", {bar(100, 1, 188, 221)}, noteLine(), {}, {}, {}},
        {"a line with two ':' is a note line and keeps its thick bars", {bar(100, 4)},
            glyphLine(QStringLiteral("d :r :m"), 40, 6, 100, 10), {50.75}, {50.75}, {}},
        {"a line of words has bars but no thick ones", {bar(100, 4)},
            glyphLine(QStringLiteral("Refrain"), 40, 6, 100, 10), {50.75}, {}, {}},
        {"a line without letters or ':' has no bars", {bar(100, 4)},
            glyphLine(QStringLiteral("1 2"), 40, 6, 100, 10), {}, {}, {}},
        {"two bars 7.5 points apart joined by a stroke are one", {bar(100), bar(115), pixels(100, 170, 115, 170)},
            noteLine(), {50}, {}, {}},
        {"two bars 8 points apart stay two", {bar(100), bar(116), pixels(100, 170, 116, 170)}, noteLine(), {50, 58}, {},
            {}},
        {"a rule crossing both bars joins nothing", {bar(100), bar(115), pixels(90, 170, 125, 170)}, noteLine(),
            {50, 57.5}, {}, {}},
        {"three joined bars leave the leftmost; the thick right one stays thick",
            {bar(100), bar(110), bar(120, 4), pixels(100, 170, 110, 170), pixels(110, 230, 123, 230)}, noteLine(), {50},
            {60.75}, {}},
        {"two bars in the text band, four above the letters: the four",
            {bar(100), bar(200), bar(140, 1, 168, 190), bar(160, 1, 168, 190)}, noteLine(), {50, 70, 80, 100}, {}, {}},
        {"three bars in the text band: never looks above",
            {bar(100), bar(200), bar(240), bar(140, 1, 168, 190), bar(160, 1, 168, 190), bar(180, 1, 168, 190),
                bar(220, 1, 168, 190)},
            noteLine(), {50, 100, 120}, {}, {}},
        {"four full bars in the text take six half bars", sixHalf, noteLine(), {50, 60, 70, 80}, {},
            {85, 87, 89, 91, 93, 95}},
        {"seven short strokes stay bars", sevenHalf, noteLine(), {50, 60, 70, 80, 85, 87, 89, 91, 93, 95, 97}, {}, {}},
        {"strokes under 4 line heights are never split", shortFull, noteLine(), {50, 60, 70, 80, 85}, {}, {}},
    };
    for (const Case& c : cases) {
        const SourceLine line = analysed(c.ink, c.line);
        EXPECT_EQ(line.bars(), c.bars) << c.name;
        EXPECT_EQ(line.thickBars(), c.thick) << c.name;
        EXPECT_EQ(line.halfBars(), c.half) << c.name;
        EXPECT_TRUE(line.doubleBars().isEmpty()) << c.name;
    }
}

TEST(SolfaPageBars, ABandOfThreeRowsHoldsNoBar)
{
    RasterCanvas canvas;
    canvas.fill({bar(100)});
    const PdfRaster raster = canvas.raster();
    // Rows 200 to 202, then 200 to 203.
    EXPECT_TRUE(detail::barsIn(raster, noteLine(), 100, 101).bars.isEmpty());
    EXPECT_EQ(detail::barsIn(raster, noteLine(), 100, 101.5).bars, QList<double>{50});
}

TEST(SolfaPageBars, StrokeLengthFollowsTheColumnBothWays)
{
    RasterCanvas canvas;
    // A stroke that wanders by one column on its way down still counts.
    canvas.fill({pixels(100, 150, 100, 199), pixels(101, 200, 101, 260)});
    const PdfRaster raster = canvas.raster();
    EXPECT_DOUBLE_EQ(detail::strokeLength(raster, 50, 100), 55);
    EXPECT_DOUBLE_EQ(detail::strokeLength(raster, 80, 100), 0);
}

// A brace left of a line whose text starts at x = 100 (its window: columns 140 to 198), centred on row 200:
// `rows` pixels tall, its leftmost column `dent(r)` pixels left of column 170 on each row r.
template <typename Dent>
RasterCanvas braceOf(int rows, Dent dent)
{
    RasterCanvas canvas;
    const int top = 200 - rows / 2;
    for (int r = top; r < top + rows; ++r)
        canvas.fill(170 - dent(r), r, 171 - dent(r), r);
    return canvas;
}

TEST(SolfaPageBraces, ACurlyBraceMarksTheLineAStraightStrokeDoesNot)
{
    const auto curl = [](int r) { return std::max(0, 6 - std::abs(r - 200)); };
    const auto shallow = [](int r) { return std::min(2, std::max(0, 6 - std::abs(r - 200))); };
    const auto straight = [](int) { return 0; };
    struct Case {
        const char* name;
        RasterCanvas canvas;
        bool braced;
    };
    const Case cases[] = {
        {"a brace over 3.1 line heights", braceOf(63, curl), true},
        {"a brace over 2.9 line heights", braceOf(59, curl), false},
        {"a brace moving over 2 columns only", braceOf(80, shallow), false},
        {"a straight stroke", braceOf(80, straight), false},
    };
    for (const Case& c : cases) {
        const SourceLine line = analysed(c.canvas, glyphLine(QStringLiteral("d :r :m"), 100, 6, 100, 10));
        EXPECT_EQ(line.braced(), c.braced) << c.name;
        // Never on a line that is not a note line.
        EXPECT_FALSE(analysed(c.canvas, glyphLine(QStringLiteral("Refrain"), 100, 6, 100, 10)).braced()) << c.name;
    }
}

TEST(SolfaPageVoltas, BracketsOverBareAndWordedLabels)
{
    // Labels at x = 300, centred on row 200, 10 points high: their band is rows 168 to 236.
    struct Case {
        const char* name;
        std::vector<QRect> ink;
        QString label;
        QList<Span> underlines;
    };
    const QRect wide = pixels(400, 180, 940, 180);  // 45 % of the raster
    const Case cases[] = {
        {"a bare number under a bracket of 45 % of the page", {wide}, QStringLiteral("2."), {}},
        {"a worded label under the same bracket", {wide}, QStringLiteral("2e fois"), {{200, 470}}},
        {"a bare number under a bracket of a third of the page", {pixels(400, 180, 800, 180)}, QStringLiteral("2."),
            {{200, 400}}},
        {"a bare number under a bracket shorter than 6 line heights", {pixels(560, 180, 670, 180)},
            QStringLiteral("1"), {}},
        {"two equal brackets: the lower one", {pixels(400, 175, 800, 175), pixels(420, 225, 820, 225)},
            QStringLiteral("1."), {{210, 410}}},
        {"a bracket that misses the label's middle", {pixels(660, 180, 1100, 180)}, QStringLiteral("1re fois"), {}},
        {"a line that is no label", {pixels(400, 180, 800, 180)}, QStringLiteral("5."), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(analysed(c.ink, glyphLine(c.label, 300, 6, 100, 10)).underlines(), c.underlines) << c.name;
    }
}

TEST(SolfaPageUnderlines, RulesUnderTheLettersJoinedAsTheyOverlap)
{
    // Under the note line: rows 209 to 224; its letters are 6 points wide, so a rule needs 30 pixels.
    struct Case {
        const char* name;
        std::vector<QRect> ink;
        QString text;
        QList<Span> underlines;
    };
    const Case cases[] = {
        {"one rule", {pixels(80, 215, 160, 215)}, QStringLiteral("d :r :m :f"), {{40, 80}}},
        {"a rule of 2.5 letters", {pixels(80, 215, 109, 215)}, QStringLiteral("d :r :m :f"), {{40, 54.5}}},
        {"a rule shorter than 2.5 letters", {pixels(80, 215, 108, 215)}, QStringLiteral("d :r :m :f"), {}},
        {"no lowercase letter", {pixels(80, 215, 160, 215)}, QStringLiteral("D :R :M :F"), {}},
        {"a rule broken by 4 pixels is one", {pixels(80, 215, 120, 215), pixels(125, 215, 160, 215)},
            QStringLiteral("d :r :m :f"), {{40, 80}}},
        {"a rule broken by 6 pixels is two", {pixels(80, 215, 120, 215), pixels(127, 215, 160, 215)},
            QStringLiteral("d :r :m :f"), {{40, 60}, {63.5, 80}}},
        {"rows one pixel apart starting 1 point apart merge; a start 3 points later is dropped",
            {pixels(100, 212, 160, 212), pixels(102, 213, 180, 213), pixels(106, 214, 190, 214)},
            QStringLiteral("d :r :m :f"), {{50, 90}}},
        {"a block reaching below the band is no rule", {pixels(80, 200, 160, 240)}, QStringLiteral("d :r :m :f"), {}},
        {"two rules side by side", {pixels(80, 215, 130, 215), pixels(140, 216, 200, 216)},
            QStringLiteral("d :r :m :f"), {{40, 65}, {70, 100}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(analysed(c.ink, glyphLine(c.text, 40, 6, 100, 10)).underlines(), c.underlines) << c.name;
    }
}

TEST(SolfaPageInk, ShareOfDarkPixelsAndStrokeWidth)
{
    RasterCanvas canvas;
    // One letter 4 points wide (columns 200 to 208) over rows 188 to 212, its stem 3 pixels wide.
    canvas.fill(202, 188, 204, 212);
    const SourceLine line = analysed(canvas, glyphLine(QStringLiteral("l"), 100, 4, 100, 10));
    ASSERT_TRUE(line.ink() && line.stroke());
    EXPECT_DOUBLE_EQ(*line.ink(), 1.0 / 3);
    EXPECT_DOUBLE_EQ(*line.stroke(), 1.5);

    // Glyphs beyond the raster's right edge: nothing measured.
    const SourceLine outside = analysed(canvas, glyphLine(QStringLiteral("l"), 700, 4, 100, 10));
    EXPECT_FALSE(outside.ink());
    EXPECT_FALSE(outside.stroke());
}

TEST(SolfaPagePass, LinesOffTheRasterGetNothingDrawnAroundThem)
{
    RasterCanvas canvas;
    // Bars and a rule over the whole height and width: whatever a line would reach, it finds ink.
    for (int c = 100; c < 1200; c += 40)
        canvas.fill(c, 0, c, 799);
    canvas.fill(0, 798, 1199, 798);
    const PdfRaster raster = canvas.raster();
    for (const double y : {-40.0, -5.0, 400.5, 420.0, 5000.0, -1e12}) {
        const detail::PageAnalysis analysis = analyzePage(&raster, {glyphLine(QStringLiteral("d :r :m :f"), 40, 6, y, 10)}, 0);
        ASSERT_EQ(analysis.lines.size(), 1) << y;
        const SourceLine& line = analysis.lines.front();
        EXPECT_TRUE(line.bars().isEmpty()) << y;
        EXPECT_TRUE(line.underlines().isEmpty()) << y;
        EXPECT_FALSE(line.braced()) << y;
    }
}

TEST(SolfaPagePass, WithoutAUsableRasterOnlyTheOffsetApplies)
{
    const QList<SourceLine> lines = {glyphLine(QStringLiteral("Titre"), 40, 6, 50, 12),
        glyphLine(QStringLiteral("d :r :m :f"), 40, 6, 100, 10)};
    RasterCanvas canvas;
    // A bar through the "d" and a rule under the notes.
    canvas.fill({bar(84, 4), pixels(80, 215, 160, 215)});
    PdfRaster empty;
    PdfRaster torn = canvas.raster();
    torn.rgba.chop(4);
    PdfRaster huge;
    huge.width = 10'000;
    huge.height = 6'100;
    huge.rgba = QByteArray(qsizetype(huge.width) * huge.height * 4, char(0));
    struct Case {
        const char* name;
        const PdfRaster* raster;
    };
    const Case cases[] = {
        {"no raster", nullptr},
        {"0 × 0", &empty},
        {"61 million pixels", &huge},
        {"bytes short of the size", &torn},
    };
    for (const Case& c : cases) {
        const detail::PageAnalysis analysis = analyzePage(c.raster, lines, 892);
        ASSERT_EQ(analysis.lines.size(), 2) << c.name;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const SourceLine& line = analysis.lines[i];
            EXPECT_EQ(line.glyphs(), lines[i].glyphs()) << c.name;
            EXPECT_EQ(line.y(), lines[i].y() + 892) << c.name;
            EXPECT_EQ(line.height(), lines[i].height()) << c.name;
            EXPECT_EQ(line.geometry(), SourceLineGeometry{}) << c.name;
        }
        // One box per inked glyph, page-local.
        ASSERT_EQ(analysis.boxes.size(), 12u) << c.name;
        EXPECT_EQ(analysis.boxes.front(), (detail::ContentBox{40, 46, 38, 50 + 0.6 * 12})) << c.name;
    }

    // Rendered, the bar adds its own box.
    const PdfRaster raster = canvas.raster();
    const detail::PageAnalysis analysis = analyzePage(&raster, lines, 892);
    ASSERT_EQ(analysis.boxes.size(), 13u);
    EXPECT_EQ(analysis.boxes.back(), (detail::ContentBox{42.75, 42.75, 90, 110}));
    EXPECT_EQ(analysis.lines[1].underlines(), (QList<Span>{{40, 80}}));
    EXPECT_TRUE(analysis.lines[1].ink());
}

TEST(SolfaPageVoltas, LabelPatterns)
{
    struct Case {
        const char* text;
        bool worded;
        bool bare;
    };
    const Case cases[] = {
        {"2 fois", true, false}, {"1re fois", true, false}, {"3e Fois", true, false}, {"1st time", true, false},
        {"2ème fois", true, false}, {" 1. fois ", true, false}, {"2nd Time", true, false},
        {"5.", false, false}, {"4.", false, true}, {"1", false, true}, {" 2 . ", false, true},
        {"12 fois", false, false}, {"fois", false, false}, {"2. Refrain", false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(detail::voltaLabel().match(text).hasMatch(), c.worded) << c.text;
        EXPECT_EQ(detail::bareVoltaLabel().match(text).hasMatch(), c.bare) << c.text;
    }
}

} // namespace
} // namespace sorel
