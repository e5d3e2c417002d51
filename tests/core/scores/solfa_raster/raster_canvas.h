// A white page drawn with QPainter in pixels (2 to the point) and handed to the page pass as its raster.
#pragma once

#include "core/services/pdf/pdf_raster.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstring>
#include <vector>

namespace sorel::test {

// The image's pixels as the PDF layer hands out a render: RGBA bytes, rows from the top, no padding.
inline PdfRaster rasterOf(const QImage& drawn)
{
    const QImage image = drawn.convertToFormat(QImage::Format_RGBA8888);
    PdfRaster raster;
    raster.width = image.width();
    raster.height = image.height();
    raster.rgba.resize(qsizetype(raster.width) * raster.height * 4);
    for (int r = 0; r < raster.height; ++r)
        std::memcpy(raster.rgba.data() + qsizetype(r) * raster.width * 4, image.constScanLine(r),
            std::size_t(raster.width) * 4);
    return raster;
}

class RasterCanvas {
public:
    explicit RasterCanvas(int width = 1200, int height = 800)
        : image_(width, height, QImage::Format_RGBA8888)
    {
        image_.fill(Qt::white);
    }

    // Black pixels from column c0 and row r0 to c1 and r1, both included.
    RasterCanvas& fill(int c0, int r0, int c1, int r1)
    {
        QPainter painter(&image_);
        painter.fillRect(QRect(c0, r0, c1 - c0 + 1, r1 - r0 + 1), Qt::black);
        return *this;
    }

    RasterCanvas& fill(const std::vector<QRect>& rects)
    {
        QPainter painter(&image_);
        for (const QRect& rect : rects)
            painter.fillRect(rect, Qt::black);
        return *this;
    }

    // The upper half of the ellipse in `box`, 2 pixels wide, without smoothing.
    RasterCanvas& arc(const QRect& box)
    {
        QPainter painter(&image_);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawArc(box, 0, 180 * 16);
        return *this;
    }

    RasterCanvas& disc(const QRect& box)
    {
        QPainter painter(&image_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(box);
        return *this;
    }

    PdfRaster raster() const { return rasterOf(image_); }

private:
    QImage image_;
};

// Pixels c0..c1 and r0..r1, both included.
inline QRect pixels(int c0, int r0, int c1, int r1)
{
    return QRect(c0, r0, c1 - c0 + 1, r1 - r0 + 1);
}

} // namespace sorel::test
