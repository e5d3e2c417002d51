// The paths of a PDF page and its renders: content order, rectangles, curves, forms, fill-and-stroke, what masks,
// pattern cells and Type3 glyphs leave out; one frame for text, paths and pixels; the render size and its cap.

#include "tests/core/pdf/pdf/pdf_samples.h"
#include "tests/core/pdf/pdf/pdf_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorel {
namespace {

using testing::readFixture;

PdfSegment at(PdfSegmentKind kind, double x, double y)
{
    return {kind, {x, y}};
}

constexpr auto M = PdfSegmentKind::Move;
constexpr auto L = PdfSegmentKind::Line;
constexpr auto B = PdfSegmentKind::Bezier;

TEST(PdfPaths, FilledAndStrokedPathsInContentOrder)
{
    const auto paths = readFixture(testing::pathSample(), [](const PdfDocument& doc) { return doc.pathObjects(0); });
    const std::vector<PdfPathObject> expected = {
        // "re f": a move and three lines.
        {PdfFillRule::NonZero, false, 0, {at(M, 72, 800), at(L, 172, 800), at(L, 172, 800.8), at(L, 72, 800.8)}},
        // Closing the triangle adds no point.
        {PdfFillRule::NonZero, false, 0, {at(M, 72, 700), at(L, 100, 700), at(L, 86, 720)}},
        {PdfFillRule::None, true, 1, {at(M, 72, 600), at(L, 100, 610), at(L, 130, 600), at(L, 160, 610)}},
        {PdfFillRule::None, true, 1, {at(M, 72, 500), at(B, 80, 520), at(B, 100, 520), at(B, 110, 500)}},
        // The form's 0.5 pt line under its × 2 matrix.
        {PdfFillRule::None, true, 1, {at(M, 200, 100), at(L, 300, 100)}},
        // "B" is one object, filled and stroked.
        {PdfFillRule::NonZero, true, 2, {at(M, 300, 800), at(L, 320, 800), at(L, 320, 820), at(L, 300, 820)}},
        // The square under the soft mask; neither the mask's own square, nor the pattern's cell, nor the Type3
        // glyph's square adds anything.
        {PdfFillRule::NonZero, false, 0, {at(M, 400, 400), at(L, 450, 400), at(L, 450, 450), at(L, 400, 450)}},
    };
    ASSERT_EQ(paths.size(), expected.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].fill, expected[i].fill) << i;
        EXPECT_EQ(paths[i].stroked, expected[i].stroked) << i;
        EXPECT_NEAR(paths[i].strokeThickness, expected[i].strokeThickness, 1e-4) << i;
        ASSERT_EQ(paths[i].segments.size(), expected[i].segments.size()) << i;
        for (size_t s = 0; s < paths[i].segments.size(); ++s) {
            EXPECT_EQ(paths[i].segments[s].kind, expected[i].segments[s].kind) << i << "/" << s;
            EXPECT_NEAR(paths[i].segments[s].point.x, expected[i].segments[s].point.x, 1e-3) << i << "/" << s;
            EXPECT_NEAR(paths[i].segments[s].point.y, expected[i].segments[s].point.y, 1e-3) << i << "/" << s;
        }
    }
}

TEST(PdfPaths, Type3TextIsTextWithoutItsGlyphProcedure)
{
    const PdfTextPage text =
        readFixture(testing::pathSample(), [](const PdfDocument& doc) { return doc.textPage(0); });
    EXPECT_EQ(text.text(), QStringLiteral("a"));
}

struct Frames {
    std::vector<PdfPageSize> sizes;
    PdfTextPage rotatedText;
    std::optional<PdfRaster> rotated;
    PdfTextPage croppedText;
    std::optional<PdfRaster> a4;
    std::optional<PdfRaster> huge;
    std::optional<PdfRaster> belowOnePixel;
};

const Frames& frames()
{
    static const Frames value = readFixture(testing::framesSample(), [](const PdfDocument& doc) {
        Frames f;
        for (int i = 0; i < doc.pageCount(); ++i)
            f.sizes.push_back(doc.pageSize(i));
        f.rotatedText = doc.textPage(0);
        f.rotated = doc.render(0, 2, PdfRenderContent::ContentsOnly);
        f.croppedText = doc.textPage(1);
        f.a4 = doc.render(2, 2, PdfRenderContent::WithAnnotations);
        f.huge = doc.render(3, 2, PdfRenderContent::WithAnnotations);
        f.belowOnePixel = doc.render(2, 0.0005, PdfRenderContent::WithAnnotations);
        return f;
    });
    return value;
}

bool isDark(const PdfRaster& raster, int column, int row)
{
    const auto* p = reinterpret_cast<const unsigned char*>(raster.rgba.constData()) + 4 * (row * raster.width + column);
    return p[0] + p[1] + p[2] < 3 * 128;
}

TEST(PdfRender, FramesOfDisplayedPages)
{
    const Frames& f = frames();
    ASSERT_EQ(f.sizes.size(), 4u);
    // /Rotate 90 turns 200 × 100 into 100 × 200; the crop box is the page.
    EXPECT_NEAR(f.sizes[0].width, 100, 1e-3);
    EXPECT_NEAR(f.sizes[0].height, 200, 1e-3);
    EXPECT_NEAR(f.sizes[1].width, 200, 1e-3);
    EXPECT_NEAR(f.sizes[1].height, 100, 1e-3);
    // Drawn at (60, 60) of a page cropped from (50, 50).
    ASSERT_EQ(f.croppedText.chars.size(), 1u);
    EXPECT_NEAR(f.croppedText.chars[0].origin.x, 10, 1e-3);
    EXPECT_NEAR(f.croppedText.chars[0].origin.y, 10, 1e-3);
}

TEST(PdfRender, BoxesAndPixelsCoincideOnARotatedPage)
{
    const Frames& f = frames();
    ASSERT_EQ(f.rotatedText.chars.size(), 1u);
    ASSERT_TRUE(f.rotated);
    const PdfRaster& raster = *f.rotated;
    ASSERT_EQ(raster.width, 200);
    ASSERT_EQ(raster.height, 400);
    const PdfBox box = f.rotatedText.chars[0].box;
    // The frame's y grows upward from the bottom edge; rows count down from the top.
    const auto inBox = [&](int column, int row) {
        const double x = (column + 0.5) / 2;
        const double y = 200 - (row + 0.5) / 2;
        return x > box.left - 1 && x < box.right + 1 && y > box.bottom - 1 && y < box.top + 1;
    };
    int darkInside = 0;
    int darkOutside = 0;
    for (int row = 0; row < raster.height; ++row)
        for (int column = 0; column < raster.width; ++column)
            if (isDark(raster, column, row))
                ++(inBox(column, row) ? darkInside : darkOutside);
    EXPECT_EQ(darkOutside, 0);
    // The "H" fills a good share of its box.
    EXPECT_GT(darkInside, box.width() * box.height() * 4 * 0.2);
}

TEST(PdfRender, SizeBackgroundOrientationAndCap)
{
    const Frames& f = frames();
    ASSERT_TRUE(f.a4);
    const PdfRaster& a4 = *f.a4;
    EXPECT_EQ(a4.width, 1191);
    EXPECT_EQ(a4.height, 1684);
    ASSERT_EQ(a4.rgba.size(), qsizetype(1191) * 1684 * 4);
    const auto pixel = [&a4](int column, int row) {
        const auto* p = reinterpret_cast<const unsigned char*>(a4.rgba.constData()) + 4 * (row * a4.width + column);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(1190, 0), (std::array<int, 4>{255, 255, 255, 255}));
    // The blue square drawn at the page's lower-left corner is at the image's bottom rows.
    EXPECT_EQ(pixel(5, 1684 - 5), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{255, 255, 255, 255}));
    // 28,800 pixels square would be 829 megapixels; a side under one pixel is no image either.
    EXPECT_FALSE(f.huge);
    EXPECT_FALSE(f.belowOnePixel);
}

} // namespace
} // namespace sorel
