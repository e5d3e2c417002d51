// A staff page's records from a text page and its paths: lines from thin rectangles and strokes, shapes from
// filled outlines, curves from any outline with a Bézier segment, characters with their text-page indexes.

#include "core/services/score_reading/staff_page.h"

#include <gtest/gtest.h>

namespace sorel::detail {
namespace {

// Builds one path for Page::extract, giving the members by position: fill rule, stroke flag,
// thickness, segments. Fill None with no stroke makes a path that paints nothing, which some cases
// need.
PdfPathObject path(PdfFillRule fill, bool stroked, double thickness, std::vector<PdfSegment> segments)
{
    return {fill, stroked, thickness, std::move(segments)};
}

PdfSegment move(double x, double y) { return {PdfSegmentKind::Move, {x, y}}; }
PdfSegment line(double x, double y) { return {PdfSegmentKind::Line, {x, y}}; }
// Each segment carries a single point, so one cubic curve takes three calls in a row: two control
// points, then the end point.
PdfSegment bezier(double x, double y) { return {PdfSegmentKind::Bezier, {x, y}}; }

// Gives the four corners only, with no segment back to the start, so the cases rely on a filled
// outline counting as closed. filledRect(10, 20, 100, 0.8) has its corners at (10, 20), (110, 20),
// (110, 20.8) and (10, 20.8).
PdfPathObject filledRect(double x, double y, double w, double h)
{
    return path(PdfFillRule::NonZero, false, 0, {move(x, y), line(x + w, y), line(x + w, y + h), line(x, y + h)});
}

// Lines are compared by value, while shapes and curves are only counted.
struct Expected {
    std::vector<Line> lines;
    size_t shapes = 0;
    size_t curves = 0;
};

struct Case {
    const char* name;
    std::vector<PdfPathObject> paths;
    Expected expected;
};

// The count is asserted first because the loop indexes both vectors. A failed ASSERT leaves only
// this helper, so the caller still checks its shape and curve counts. The tolerance absorbs
// rounding in computed middles such as 20 + 0.15 / 2.
void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x0, expected[i].x0, 1e-9) << name << " line " << i;
        EXPECT_NEAR(actual[i].x1, expected[i].x1, 1e-9) << name << " line " << i;
        EXPECT_NEAR(actual[i].y0, expected[i].y0, 1e-9) << name << " line " << i;
        EXPECT_NEAR(actual[i].y1, expected[i].y1, 1e-9) << name << " line " << i;
        EXPECT_NEAR(actual[i].thickness, expected[i].thickness, 1e-9) << name << " line " << i;
    }
}

TEST(StaffPage, PathsBecomeLinesShapesAndCurves)
{
    // An expected line reads x0, x1, y0, y1, thickness; the two numbers after the lines count
    // shapes and curves. A rectangle gives a line along its longer side, at the middle of the
    // shorter one: 100 × 0.8 at y = 20 lies at 20.4 with thickness 0.8. Stroked segments are
    // stored with ordered ends, so (10, 5) to (20, 0) gives y 0 to 5 and loses its slope's
    // direction.
    const Case cases[] = {
        {"thick wide bar: a line and a shape", {filledRect(10, 20, 100, 0.8)}, {{{10, 110, 20.4, 20.4, 0.8}}, 1, 0}},
        {"thin bar: the line only", {filledRect(10, 20, 100, 0.15)}, {{{10, 110, 20.075, 20.075, 0.15}}, 0, 0}},
        {"tall bar: a vertical line", {filledRect(10, 20, 1, 30)}, {{{10.5, 10.5, 20, 50, 1}}, 0, 0}},
        {"square: a horizontal line", {filledRect(0, 0, 5, 5)}, {{{0, 5, 2.5, 2.5, 5}}, 0, 0}},
        {"corners within 0.05 still a rectangle",
         {path(PdfFillRule::NonZero, false, 0, {move(0, 0), line(100.04, 0.03), line(100, 1), line(0.02, 0.98)})},
         {{{0, 100.04, 0.5, 0.5, 1}}, 1, 0}},
        {"triangle: a shape only",
         {path(PdfFillRule::EvenOdd, false, 0, {move(0, 0), line(3, 0), line(1.5, 0.5)})}, {{}, 1, 0}},
        {"parallelogram: a shape only",
         {path(PdfFillRule::NonZero, false, 0, {move(0, 0), line(10, 0), line(12, 2), line(2, 2)})}, {{}, 1, 0}},
        {"filled and stroked: classified as filled",
         {path(PdfFillRule::NonZero, true, 2, {move(0, 0), line(20, 0), line(20, 20), line(0, 20)})},
         {{{0, 20, 10, 10, 20}}, 0, 0}},
        {"stroked polyline: one line per segment",
         {path(PdfFillRule::None, true, 1, {move(0, 0), line(10, 5), line(20, 0), line(30, 5)})},
         {{{0, 10, 0, 5, 1}, {10, 20, 0, 5, 1}, {20, 30, 0, 5, 1}}, 0, 0}},
        {"stroked diagonal spans both axes", {path(PdfFillRule::None, true, 0.5, {move(5, 9), line(1, 2)})},
         {{{1, 5, 2, 9, 0.5}}, 0, 0}},
        {"no move-to: one subpath", {path(PdfFillRule::None, true, 1, {line(0, 0), line(4, 0)})},
         {{{0, 4, 0, 0, 1}}, 0, 0}},
        {"filled outline with a curve: curves only",
         {path(PdfFillRule::NonZero, false, 0, {move(0, 0), bezier(1, 2), bezier(3, 2), bezier(4, 0), line(0, 0)})},
         {{}, 0, 1}},
        {"invisible curve still a curve",
         {path(PdfFillRule::None, false, 0, {move(0, 0), bezier(1, 1), bezier(2, 1), bezier(3, 0)})}, {{}, 0, 1}},
        {"neither filled nor stroked: nothing", {path(PdfFillRule::None, false, 0, {move(0, 0), line(5, 5)})},
         {{}, 0, 0}},
        {"move after move drops the single point",
         {path(PdfFillRule::None, true, 1, {move(0, 0), move(1, 1), line(2, 1)})}, {{{1, 2, 1, 1, 1}}, 0, 0}},
        {"two subpaths classified apart",
         {path(PdfFillRule::NonZero, false, 0,
               {move(0, 0), line(10, 0), line(10, 1), line(0, 1), move(20, 0), line(23, 0), line(21, 2)})},
         {{{0, 10, 0.5, 0.5, 1}}, 2, 0}},
    };
    for (const Case& c : cases) {
        // Each case gets a page of its own, without text, so that its counts cannot mix with those
        // of another case.
        const Page page = Page::extract(100, {}, c.paths);
        expectLines(page.lines, c.expected.lines, c.name);
        EXPECT_EQ(page.shapes.size(), c.expected.shapes) << c.name;
        EXPECT_EQ(page.curves.size(), c.expected.curves) << c.name;
    }
}

TEST(StaffPage, ShapesKeepEveryPointAndTheirExtent)
{
    // The extent covers the control points, not just the drawn curve: y1 = 9 comes from (5, 9),
    // and x1 = 7 and y0 = -1 from (7, -1), though the curve itself never reaches them.
    const Page page = Page::extract(
        0, {}, {path(PdfFillRule::NonZero, false, 0, {move(1, 2), bezier(5, 9), bezier(7, -1), bezier(3, 4)})});
    ASSERT_EQ(page.curves.size(), 1u);
    const Shape& curve = page.curves.front();
    EXPECT_EQ(curve.points.size(), 4u);
    EXPECT_EQ(curve.x0, 1);
    EXPECT_EQ(curve.x1, 7);
    EXPECT_EQ(curve.y0, -1);
    EXPECT_EQ(curve.y1, 9);
}

TEST(StaffPage, CharactersKeepTextPageIndexesAndCodePoints)
{
    PdfTextPage text;
    // The index is taken before the push, so it equals the character's position in the text page.
    const auto add = [&text](char16_t unit, bool generated) {
        PdfChar c;
        c.unicode = unit;
        c.index = static_cast<int>(text.chars.size());
        c.generated = generated;
        c.box = {1, 2, 3, 4};
        c.origin = {1, 2};
        text.chars.push_back(c);
    };
    add(u'a', false);
    add(0, false);        // no code point: left out, its index stays a gap
    add(u' ', true);
    add(0xD834, false);   // U+1D11E, two units of one box
    add(0xDD1E, false);
    add(0xE0A4, false);   // a private-use note head
    const Page page = Page::extract(595, text, {});
    // Six units give four characters: the zero unit is dropped and the surrogate pair becomes one.
    ASSERT_EQ(page.chars.size(), 4u);
    EXPECT_EQ(page.chars[0].unicode, 'a');
    EXPECT_EQ(page.chars[1].index, 2);
    EXPECT_TRUE(page.chars[1].generated);
    // The pair joins as 0x10000 + 0x34 × 0x400 + 0x11E = 0x1D11E. It keeps the index of its first
    // unit, 3, so the next character has index 5.
    EXPECT_EQ(page.chars[2].unicode, 0x1D11E);
    EXPECT_EQ(page.chars[2].index, 3);
    EXPECT_EQ(page.chars[3].unicode, 0xE0A4);
    EXPECT_EQ(page.chars[3].index, 5);
    EXPECT_EQ(page.chars[3].left, 1);
    EXPECT_EQ(page.chars[3].top, 4);
    EXPECT_EQ(page.width, 595);
}

} // namespace
} // namespace sorel::detail
