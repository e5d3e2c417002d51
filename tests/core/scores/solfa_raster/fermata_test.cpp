// Drawn fermata signs: which arcs with a dot count (found on rasters drawn with QPainter), which line each sign
// joins as a "𝄐" glyph, and which typed dots it blanks.
#include "core/services/score_reading/solfa_page_raster.h"

#include "tests/core/scores/solfa_raster/raster_canvas.h"
#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sorel {
namespace {

using detail::Fermata;
using test::glyphLine;
using test::pixels;
using test::RasterCanvas;

const QString sign = QStringLiteral("𝄐");

// A line of words 10 points high well left of the arcs, so that the page's typical character is 20 pixels.
SourceLine words()
{
    return glyphLine(QStringLiteral("Amen"), 40, 6, 100, 10);
}

// An arc 40 pixels wide from column 200, its top on row 160, about 13 rows high.
const QRect arcBox(200, 160, 40, 24);
const QRect dotBelow = pixels(218, 170, 222, 174);
const QRect dotAbove = pixels(218, 148, 222, 152);

QStringList texts(const QList<SourceLine>& lines)
{
    QStringList list;
    for (const SourceLine& line : lines)
        list.append(line.text());
    return list;
}

TEST(SolfaFermatas, ArcsWithADotOutsideTheText)
{
    struct Case {
        const char* name;
        QRect arc;
        std::optional<QRect> dot;
        QList<SourceLine> lines;
        // Found: inverted or not; none when no fermata.
        std::optional<bool> inverted;
    };
    const Case cases[] = {
        {"an arc over a dot", arcBox, dotBelow, {words()}, false},
        {"an arc under a dot", arcBox, dotAbove, {words()}, true},
        {"an arc without a dot", arcBox, std::nullopt, {words()}, std::nullopt},
        {"an arc wider than 5 characters", QRect(200, 160, 110, 30), pixels(253, 172, 257, 176), {words()},
            std::nullopt},
        {"an arc holding the centre of a text glyph", arcBox, dotBelow,
            {words(), glyphLine(QStringLiteral("x"), 109, 2, 83, 1)}, std::nullopt},
        {"an arc over a typed full stop", arcBox, std::nullopt, {words(), glyphLine(QStringLiteral("."), 109, 2, 87, 1)},
            false},
        {"an arc over the typed dot of a note line", arcBox, std::nullopt,
            {words(), glyphLine(QStringLiteral("d :r :."), 73, 6, 88, 1)}, std::nullopt},
    };
    for (const Case& c : cases) {
        RasterCanvas canvas;
        canvas.arc(c.arc);
        if (c.dot)
            canvas.disc(*c.dot);
        const std::vector<Fermata> found = detail::fermatas(canvas.raster(), c.lines);
        if (!c.inverted) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found.front().inverted, *c.inverted) << c.name;
        EXPECT_NEAR(found.front().x0, c.arc.left() / 2.0, 1) << c.name;
        EXPECT_NEAR(found.front().x1, (c.arc.right() + 1) / 2.0, 1) << c.name;
        EXPECT_NEAR(found.front().y, (c.arc.top() + 6.5) / 2, 1.5) << c.name;
    }
}

TEST(SolfaFermatas, ThePagePassPlacesTheSignAndBlanksItsTypedDot)
{
    RasterCanvas canvas;
    canvas.arc(arcBox);
    const PdfRaster raster = canvas.raster();
    const detail::PageAnalysis analysis =
        detail::analyzePage(&raster, {glyphLine(QStringLiteral("."), 109, 2, 87, 1), words()}, 0);
    // The full stop served as the dot: its line, left blank, is gone; the sign follows the words.
    EXPECT_EQ(texts(analysis.lines), QStringList{QStringLiteral("Amen ") + sign});
    EXPECT_TRUE(analysis.lines.front().positional());
}

TEST(SolfaFermatas, EachSignJoinsTheLineItBelongsTo)
{
    const SourceLine un = glyphLine(QStringLiteral("Un"), 50, 6, 90, 10);
    const SourceLine deux = glyphLine(QStringLiteral("Deux"), 50, 6, 110, 10);
    const SourceLine notes = glyphLine(QStringLiteral("d :r :m"), 50, 6, 80, 10);
    const SourceLine verses = glyphLine(QStringLiteral("1.2."), 50, 6, 50, 10);
    const auto plain = [](double x0, double y) { return Fermata{false, x0, x0 + 10, y}; };
    const auto inverted = [](double x0, double y) { return Fermata{true, x0, x0 + 10, y}; };
    struct Case {
        const char* name;
        QList<SourceLine> lines;
        std::vector<Fermata> fermatas;
        QStringList texts;
    };
    const Case cases[] = {
        {"equally far from two lines: the earlier one", {un, deux}, {plain(55, 100)},
            {QStringLiteral("U ") + sign + QStringLiteral(" n"), QStringLiteral("Deux")}},
        {"left of every glyph: no leading space", {un}, {plain(20, 90)}, {sign + QStringLiteral(" Un")}},
        {"right of every glyph: no trailing space", {un}, {plain(80, 90)}, {QStringLiteral("Un ") + sign}},
        {"far from every line: a line of its own, which a close sign joins", {un}, {plain(50, 200), plain(70, 202)},
            {QStringLiteral("Un"), sign + QStringLiteral(" ") + sign}},
        {"a note line takes no sign", {notes}, {plain(55, 82)}, {QStringLiteral("d :r :m"), sign}},
        {"an inverted sign goes to the verse digits above the last note line above it", {verses, notes},
            {inverted(60, 100)}, {QStringLiteral("1. ") + sign + QStringLiteral(" 2."), QStringLiteral("d :r :m")}},
        {"an inverted sign without verse digits: a line of its own", {notes}, {inverted(60, 100)},
            {QStringLiteral("d :r :m"), sign}},
        {"an inverted sign under a plain one is dropped", {un}, {plain(200, 60), inverted(201, 80)},
            {sign, QStringLiteral("Un")}},
        {"an inverted sign beside a plain one stays", {verses, notes}, {plain(200, 10), inverted(60, 100)},
            {sign, QStringLiteral("1. ") + sign + QStringLiteral(" 2."), QStringLiteral("d :r :m")}},
    };
    for (const Case& c : cases) {
        const QList<SourceLine> placed = detail::withFermatas(c.lines, c.fermatas);
        EXPECT_EQ(texts(placed), c.texts) << c.name;
        // A sign overlapping the glyph before it leaves no glyph ending before it starts.
        for (const SourceLine& line : placed)
            for (const SolfaGlyph& glyph : line.glyphs())
                EXPECT_LE(glyph.x0, glyph.x1) << c.name;
        EXPECT_TRUE(std::is_sorted(placed.begin(), placed.end(),
            [](const SourceLine& a, const SourceLine& b) { return a.y() < b.y(); }))
            << c.name;
    }
}

TEST(SolfaFermatas, TypedDotsThatServedAreBlanked)
{
    const SourceLine dots = glyphLine(QStringLiteral(". x ."), 100, 2, 120, 2);
    const SourceLine noteDots = glyphLine(QStringLiteral("d :r :."), 90, 2, 130, 2);
    const std::vector<Fermata> over = {{false, 98, 104, 112}};
    const QList<SourceLine> placed = detail::withFermatas({dots, noteDots}, over);
    // The sign starts a line of its own (none near enough takes it); the dot under it is blanked, the far one
    // stays, and so does every dot of a note line.
    EXPECT_EQ(texts(placed), (QStringList{sign, QStringLiteral("  x ."), QStringLiteral("d :r :.")}));

    // Without a sign the lines come back as given, even out of order.
    const QList<SourceLine> unsorted = {noteDots, dots};
    EXPECT_EQ(detail::withFermatas(unsorted, {}), unsorted);
}

} // namespace
} // namespace sorel
