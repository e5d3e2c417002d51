// What a rendered sol-fa page draws around its text lines: bar lines through the note lines (thin, thick, half),
// the brace left of a system, the rules under note groups (slurs for the importer), the bracket over a volta
// label, drawn fermata signs (placed as "𝄐" glyphs), and how much ink a line's letters carry (bold or plain).
//
// Pure functions of a raster and the page's lines, for any thread. The raster is the page at 2 pixels per point;
// a pixel is dark when the sum of its first three bytes is at most 419, and a pixel outside the raster never is.
// Lengths are PDF points, x from the page's left edge, y downward from its top edge (page-local).
#pragma once

#include "core/models/solfa/solfa_source.h"
#include "core/services/pdf/pdf_raster.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace sorel::detail {

// What a page's text and bar lines occupy, page-local, y downward.
struct ContentBox {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    bool operator==(const ContentBox&) const = default;
};

struct PageAnalysis {
    QList<SourceLine> lines;
    std::vector<ContentBox> boxes;
};

// v as a pixel index, rounded down, up, or to the nearest with halves away from zero. Values far beyond any page
// are held at ±2^30 first, so that the conversion stays defined.
inline double pixelRange(double v)
{
    constexpr double limit = 1 << 30;
    return std::clamp(v, -limit, limit);
}
inline int floorPixel(double v) { return int(std::floor(pixelRange(v))); }
inline int ceilPixel(double v) { return int(std::ceil(pixelRange(v))); }
inline int nearestPixel(double v) { return int(std::round(pixelRange(v))); }

// A horizontal extent (x0, x1) in points.
using Span = std::pair<double, double>;

struct LineBars {
    QList<double> bars;
    QList<double> thick;
    QList<double> half;
};

struct BandBars {
    QList<double> bars;
    QList<double> thick;
};

struct LineInk {
    std::optional<double> ink;
    std::optional<double> stroke;
};

// A drawn fermata: the arc's left and right edges and vertical centre; inverted when its dot lies above the arc.
struct Fermata {
    bool inverted = false;
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    bool operator==(const Fermata&) const = default;
};

// The page's lines (ascending y) moved down by `yOffset` onto the document's axis, with what the raster shows
// around each, and the boxes of the inked glyphs (a line height above the centre to 0.6 of it below) and of the
// bars found. Without a usable raster (none, a side under one pixel, more than 60 million pixels, or bytes that
// do not match its size) only the offset is applied and the boxes are the glyphs'.
PageAnalysis analyzePage(const PdfRaster* raster, const QList<SourceLine>& lines, double yOffset);

// The bars of a note line: through its text band, or the band above its letters when that holds more; split into
// full and half bars when the strokes' lengths say so.
LineBars bars(const PdfRaster& raster, const SourceLine& line);
// The columns of the rows from `top` to `bottom` that are dark on 90 % of the band: runs under 3 pixels are thin
// bars, 3 to 14 thick bars, wider ones no bar; bars under 8 points apart joined by a stroke collapse onto the left.
BandBars barsIn(const PdfRaster& raster, const SourceLine& line, double top, double bottom);
// The bars at x = a and x = b meet in a horizontal stroke that goes no further than 5 pixels beyond either.
bool joined(const PdfRaster& raster, double a, double b, double y);
// The length in points of the vertical stroke through column x from row y.
double strokeLength(const PdfRaster& raster, double x, double y);
// A curly brace stands within 30 points left of the line's text: a band three line heights tall whose leftmost
// ink moves over at least 3 columns left of its most frequent one.
bool braced(const PdfRaster& raster, const SourceLine& line);
// The longest horizontal rule through the label's middle, 1.5 times the label or `minLength` long, from 1.6 line
// heights above to 1.8 below; with `minLength`, none wider than 0.4 of the page.
QList<Span> bracket(const PdfRaster& raster, const SourceLine& line, double minLength);
// The thin rules 2.5 median letter widths long or more under the line's letters, joined when they start less than
// 3 points apart.
QList<Span> underlines(const PdfRaster& raster, const SourceLine& line);
// The share of dark pixels in the glyphs' boxes and the mean width of the thin dark runs across their middle;
// none when the boxes hold no such run.
LineInk ink(const PdfRaster& raster, const SourceLine& line);

// The arcs with a dot beside them that the page draws outside its text, in scan order.
std::vector<Fermata> fermatas(const PdfRaster& raster, const QList<SourceLine>& lines);
// The lines with a "𝄐" glyph for each fermata, in the nearest line of words or of verse digits or in a line of its
// own, the typed dots that served as fermata dots blanked; sorted by y. Without fermatas, `lines` unchanged.
QList<SourceLine> withFermatas(const QList<SourceLine>& lines, const std::vector<Fermata>& fermatas);

// A worded volta label ("1re fois", "2nd time"), and a bare one ("2.").
const QRegularExpression& voltaLabel();
const QRegularExpression& bareVoltaLabel();

} // namespace sorel::detail
