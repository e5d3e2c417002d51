// Which filled outlines of a page may be drawn letters, and the pages whose outlines are never rendered to be
// recognised (the recognition itself is shown on real outlines by the app family solfa_drawn_letters).
#include "core/services/score_reading/drawn_letters.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorel {
namespace {

using detail::GlyphBox;

constexpr auto M = PdfSegmentKind::Move;
constexpr auto L = PdfSegmentKind::Line;
constexpr auto B = PdfSegmentKind::Bezier;

PdfPathObject filled(std::vector<PdfSegment> segments, PdfFillRule fill = PdfFillRule::NonZero)
{
    return PdfPathObject{fill, fill == PdfFillRule::None, fill == PdfFillRule::None ? 1.0 : 0.0, std::move(segments)};
}

PdfPathObject rectangle(double x, double y, double w, double h)
{
    return filled({{M, {x, y}}, {L, {x + w, y}}, {L, {x + w, y + h}}, {L, {x, y + h}}});
}

PdfPathObject triangle(double x, double y, double w, double h)
{
    return filled({{M, {x, y}}, {L, {x + w, y}}, {L, {x + w / 2, y + h}}});
}

// A lens of two curves, w wide and h high, from (x, y).
PdfPathObject lens(double x, double y, double w, double h, PdfFillRule fill = PdfFillRule::NonZero)
{
    return filled({{M, {x, y}}, {B, {x, y + h}}, {B, {x + w, y + h}}, {B, {x + w, y}}}, fill);
}

TEST(SolfaDrawnLetters, OnlySmallFilledOutlinesThatAreNoRectangleAreCandidates)
{
    struct Case {
        const char* name;
        PdfPathObject path;
        bool candidate;
    };
    const Case cases[] = {
        {"a filled rectangle 3 × 0.5", rectangle(100, 700, 3, 0.5), false},
        {"a filled triangle 3 × 0.5", triangle(100, 700, 3, 0.5), true},
        {"a curved outline 4 × 6", lens(100, 700, 4, 6), true},
        {"an outline 15 points tall", lens(100, 700, 4, 15), false},
        {"an outline 15 points wide", lens(100, 700, 15, 4), false},
        {"an outline 0.3 points tall", triangle(100, 700, 3, 0.3), false},
        {"a curved stroke 0.3 points wide", lens(100, 700, 0.3, 6), false},
        {"a vertical stroke drawn as a path, 0 wide", filled({{M, {100, 700}}, {B, {100, 703}}, {B, {100, 706}}}), false},
        {"a stroked outline", lens(100, 700, 4, 6, PdfFillRule::None), false},
        {"an even-odd outline", lens(100, 700, 4, 6, PdfFillRule::EvenOdd), true},
    };
    for (const Case& c : cases) {
        const std::vector<GlyphBox> boxes = detail::glyphShapes({c.path}, 842);
        EXPECT_EQ(boxes.size(), c.candidate ? 1u : 0u) << c.name;
    }
    // Boxes are top-down, in content order.
    const std::vector<GlyphBox> boxes = detail::glyphShapes({lens(100, 700, 4, 6), triangle(200, 600, 3, 2)}, 842);
    EXPECT_EQ(boxes, (std::vector<GlyphBox>{{100, 136, 104, 142}, {200, 240, 203, 242}}));
}

TEST(SolfaDrawnLetters, NothingToRecogniseRendersNothing)
{
    // The page's text: "ab" on one row, y upward (from the page's lower-left corner, 842 high).
    detail::PageText text;
    text.text = QStringLiteral("ab");
    text.boxes = {{100, 700, 105, 707}, {106, 700, 111, 707}};
    const GlyphBox underA{100.5, 135.5, 104.5, 141.5};
    // Overlaps the "b" by 0.2 point only, across x.
    const GlyphBox touching{110.8, 135, 114, 142};
    struct Case {
        const char* name;
        detail::PageText text;
        std::vector<GlyphBox> shapes;
        bool rendered;
    };
    detail::PageText blank;
    blank.text = QStringLiteral("  \t");
    blank.boxes = {{100, 700, 105, 707}, {106, 700, 111, 707}, {112, 700, 115, 707}};
    detail::PageText flat = text;
    flat.boxes = {{100, 700, 105, 700}, {106, 700, 111, 700}};
    const Case cases[] = {
        {"no outline", text, {}, false},
        {"every outline under a text character", text, {underA}, false},
        {"text of white space only", blank, {touching}, false},
        {"characters with empty boxes", flat, {touching}, false},
        {"an outline that a character overlaps by 0.2 point", text, {underA, touching}, true},
    };
    for (const Case& c : cases) {
        int renders = 0;
        const std::vector<detail::PageChar> found = detail::drawnLetters(c.text, c.shapes, 842, [&renders] {
            ++renders;
            return std::optional<PdfRaster>();
        });
        EXPECT_TRUE(found.empty()) << c.name;
        EXPECT_EQ(renders, c.rendered ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace sorel
