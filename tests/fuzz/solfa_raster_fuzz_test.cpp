// The page pass of rendered sol-fa pages on random rasters and random lines (beyond every edge, huge, zero high,
// dots and ':' everywhere), and the drawn letters on random outlines and text boxes, under the address,
// undefined-behaviour and float-cast sanitizers: every read stays in the pixel buffer and every bar found lies on
// the raster.
#include "core/services/score_reading/drawn_letters.h"
#include "core/services/score_reading/solfa_page_raster.h"

#include <gtest/gtest.h>

#include <random>

using namespace sorel;

namespace {

// Five of eight draws fall inside the extent, in steps of a ten-thousandth: 2500 on an extent of
// 80 gives 20. The others lie up to 999 before or beyond it, or at 1e15 on either side, which is
// finite but too large for a 32-bit pixel index.
double coordinate(std::mt19937& random, double extent)
{
    switch (random() % 8) {
    case 0:
        return -double(random() % 1000);
    case 1:
        return extent + double(random() % 1000);
    case 2:
        return (random() % 2 ? 1 : -1) * 1e15;
    default:
        return double(random() % 10'000) / 10'000 * extent;
    }
}

PdfRaster randomRaster(std::mt19937& random)
{
    PdfRaster raster;
    raster.width = 1 + int(random() % 160);
    raster.height = 1 + int(random() % 160);
    // Four bytes to a pixel, rows without padding, all white and opaque. Both sides are at least
    // 1, so the buffer is never empty.
    raster.rgba = QByteArray(qsizetype(raster.width) * raster.height * 4, char(0xff));
    // Strokes, blocks and specks.
    for (int shape = int(random() % 30); shape > 0; --shape) {
        const int c0 = int(random() % unsigned(raster.width));
        const int r0 = int(random() % unsigned(raster.height));
        // The far corner is held to the last column and row, so the inclusive loops below stay in
        // the buffer and paint at least one pixel. Only three bytes are set to black and the
        // fourth stays 0xff: at width 10, row 2 and column 3 give pixel 23, bytes 92 to 94.
        const int c1 = std::min(raster.width - 1, c0 + int(random() % (random() % 2 ? 3 : 60)));
        const int r1 = std::min(raster.height - 1, r0 + int(random() % (random() % 2 ? 3 : 60)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                std::fill_n(raster.rgba.data() + (qsizetype(r) * raster.width + c) * 4, 3, char(0));
    }
    return raster;
}

SourceLine randomLine(std::mt19937& random, const PdfRaster& raster)
{
    static const QString letters = QStringLiteral("dr:m.·• a12𝄐fsI");
    QList<SolfaGlyph> glyphs;
    // Positions are drawn over half the raster's size, at two pixels to the unit; the bounds
    // checked in the test use the same half.
    double x = coordinate(random, raster.width / 2.0);
    for (int n = int(random() % 12); n > 0; --n) {
        const double width = random() % 5 == 0 ? 0 : double(random() % 80) / 10;
        const qsizetype at = qsizetype(random() % unsigned(letters.size()));
        // The fermata takes two UTF-16 units, and the index may hit either. Both halves yield the
        // whole sign, so no glyph carries a lone surrogate.
        glyphs.append({letters.at(at).isSurrogate() ? QStringLiteral("𝄐") : QString(letters.at(at)), x, x + width, {}});
        x += width + double(random() % 30) / 10;
    }
    const double height = random() % 6 == 0 ? 0 : double(random() % 300) / 10;
    return SourceLine(glyphs, coordinate(random, raster.height / 2.0), height);
}

} // namespace

TEST(SolfaRasterFuzz, RandomPagesAndLinesStayOnTheRaster)
{
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        const PdfRaster raster = randomRaster(random);
        QList<SourceLine> lines;
        for (int n = int(random() % 8); n > 0; --n)
            lines.append(randomLine(random, raster));
        // The lines were drawn at random heights and are put in order of y before the pass. No
        // coordinate is NaN, so the comparison is a valid ordering for std::sort.
        std::sort(lines.begin(), lines.end(), [](const SourceLine& a, const SourceLine& b) { return a.y() < b.y(); });
        const detail::PageAnalysis analysis = detail::analyzePage(&raster, lines, 100);
        for (const SourceLine& line : analysis.lines) {
            // A raster 160 pixels wide allows bars from 0 to 80, both ends included. A NaN fails
            // these comparisons too, so it cannot pass as a position.
            for (const QList<double>* xs : {&line.bars(), &line.thickBars(), &line.halfBars()})
                for (const double bar : *xs)
                    ASSERT_TRUE(bar >= 0 && bar <= raster.width / 2.0) << round;
            for (const auto& [x0, x1] : line.underlines())
                ASSERT_TRUE(x0 >= 0 && x0 <= x1 && x1 <= raster.width / 2.0) << round;
            if (line.ink()) {
                ASSERT_TRUE(*line.ink() >= 0 && *line.ink() <= 1) << round;
            }
        }
    }
}

TEST(SolfaRasterFuzz, RandomOutlinesAndTextStayOnTheRaster)
{
    std::mt19937 random(1812);
    for (int round = 0; round < 200; ++round) {
        const PdfRaster raster = randomRaster(random);
        // The raster is 6 pixels to the point here.
        const double width = raster.width / 6.0;
        const double height = raster.height / 6.0;
        detail::PageText text;
        for (int n = int(random() % 20); n > 0; --n) {
            static const QString letters = QStringLiteral("aeioucemnorsgjpyçlD1: .’");
            text.text += letters.at(qsizetype(random() % unsigned(letters.size())));
            const double x = coordinate(random, width);
            const double top = coordinate(random, height);
            const double side = double(random() % 100) / 10;
            // The text always gains a character but a box only three times in four, so there may
            // be fewer boxes than characters. One box in five is given no height.
            if (random() % 4 != 0)
                text.boxes.push_back({x, top - (random() % 5 == 0 ? 0 : side), x + side, top});
        }
        std::vector<detail::GlyphBox> shapes;
        for (int n = int(random() % 12); n > 0; --n) {
            const double x0 = coordinate(random, width);
            const double y0 = coordinate(random, height);
            shapes.push_back({x0, y0, x0 + double(random() % 140) / 10, y0 + double(random() % 140) / 10});
        }
        // The raster is handed over as a function, called during the pass while `raster` is still
        // alive. The loop checks only that no letter comes back empty; reads beyond the pixels are
        // left to the sanitizers.
        for (const detail::PageChar& c : detail::drawnLetters(text, shapes, height, [&raster] { return raster; }))
            ASSERT_FALSE(c.ch.isEmpty()) << round;
    }
}
