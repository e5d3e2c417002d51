// Which filled outlines of a page may be drawn letters, the pages whose outlines are never rendered to be
// recognised, and the recognition on a page of block letters: the page's own letters, accents drawn apart, a raised
// mark and a shape like no letter. Real font outlines are read by the app family solfa_drawn_letters.
#include "core/services/score_reading/drawn_letters.h"

#include "tests/core/scores/solfa_raster/raster_canvas.h"

#include <QImage>
#include <QPainter>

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

// A page 600 × 200 points rendered at 6 pixels per point, whose letters are drawn as blocks: an "e" is a square
// ring with a middle bar, an "o" a ring, an "l" a stem; its text row stands on the line y = 100.
class BlockPage {
public:
    BlockPage()
        : image_(3600, 1200, QImage::Format_RGBA8888)
        , painter_(&image_)
    {
        image_.fill(Qt::white);
        painter_.scale(6, 6);
    }

    void typed(QChar c, double x)
    {
        draw(c, x);
        const double top = c == u'l' ? 92.5 : 95;
        text_.text += c;
        text_.boxes.push_back({x, 200 - 100, x + (c == u'l' ? 1.5 : 5), 200 - top});
    }

    // An outline of the letter with a mark above it, its box from y = 92.
    void drawnWithMark(QChar c, double x, const std::vector<QRectF>& mark)
    {
        draw(c, x);
        for (const QRectF& part : mark)
            painter_.fillRect(part.translated(x, 0), Qt::black);
        shapes_.push_back({x, 92, x + 5, 100});
    }

    void drawn(const QRectF& box, const std::vector<QRectF>& ink)
    {
        for (const QRectF& part : ink)
            painter_.fillRect(part, Qt::black);
        shapes_.push_back({box.left(), box.top(), box.right(), box.bottom()});
    }

    void drawn(QChar c, double x)
    {
        draw(c, x);
        shapes_.push_back({x, c == u'l' ? 92.5 : 95, x + (c == u'l' ? 1.5 : 5), 100});
    }

    std::vector<detail::PageChar> letters()
    {
        painter_.end();
        const PdfRaster raster = test::rasterOf(image_);
        return detail::drawnLetters(text_, shapes_, 200, [&raster] { return std::optional<PdfRaster>(raster); });
    }

private:
    void draw(QChar c, double x)
    {
        if (c == u'l') {
            painter_.fillRect(QRectF(x + 0.35, 92.5, 0.8, 7.5), Qt::black);
            return;
        }
        for (const QRectF& side : {QRectF(x, 95, 5, 0.8), QRectF(x, 99.2, 5, 0.8), QRectF(x, 95, 0.8, 5),
                 QRectF(x + 4.2, 95, 0.8, 5)})
            painter_.fillRect(side, Qt::black);
        if (c == u'e')
            painter_.fillRect(QRectF(x, 97.1, 5, 0.8), Qt::black);
    }

    QImage image_;
    QPainter painter_;
    detail::PageText text_;
    std::vector<GlyphBox> shapes_;
};

TEST(SolfaDrawnLetters, OutlinesReadAsThePagesLettersAccentsAndApostrophes)
{
    BlockPage page;
    for (const auto& [c, x] : {std::pair{u'e', 20.0}, {u'o', 30.0}, {u'l', 40.0}, {u'e', 50.0}})
        page.typed(QChar(c), x);
    page.drawn(QChar(u'e'), 100);
    page.drawn(QChar(u'l'), 106);
    // Accents between y = 92 and 94.3, a blank row above the body's top at y = 95.
    page.drawnWithMark(QChar(u'e'), 110, {QRectF(3, 92, 1, 1.15), QRectF(1, 93.15, 1, 1.15)});
    page.drawnWithMark(QChar(u'e'), 120, {QRectF(1, 92, 1, 1.15), QRectF(3, 93.15, 1, 1.15)});
    page.drawnWithMark(QChar(u'e'), 130, {QRectF(2, 92.5, 1, 1)});
    page.drawnWithMark(QChar(u'e'), 140, {QRectF(0.5, 92.5, 1, 1), QRectF(3.5, 92.5, 1, 1)});
    page.drawnWithMark(QChar(u'o'), 150, {QRectF(3, 92, 1, 1.15), QRectF(1, 93.15, 1, 1.15)});
    // A small raised mark, then a block like no letter of the page.
    page.drawn(QRectF(160, 92, 1, 2), {QRectF(160, 92, 1, 2)});
    page.drawn(QRectF(170, 95, 12, 5), {QRectF(170, 95, 12, 5)});
    const std::vector<detail::PageChar> found = page.letters();
    QStringList read;
    for (const detail::PageChar& c : found)
        read.append(c.ch);
    EXPECT_EQ(read, (QStringList{QStringLiteral("e"), QStringLiteral("l"), QStringLiteral("é"), QStringLiteral("è"),
                        QStringLiteral("ê"), QStringLiteral("ë"), QStringLiteral("ó"), QStringLiteral("’")}));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), (detail::PageChar{QStringLiteral("e"), 97.5, 5, false, std::nullopt, 100, 105}));
}

} // namespace
} // namespace sorel
