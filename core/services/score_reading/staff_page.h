// One page of an engraved staff-notation PDF reduced to what the engraving analysis reads: its characters with
// their boxes, the straight lines of staff lines, stems and bar lines (thin filled rectangles and stroked
// segments), the filled straight-edged outlines of beams and polygons, and every outline with a curve (ties, slurs,
// note heads drawn as outlines). Plain values, so the pages of a document can go to a background worker.
//
// Coordinates stay in the page frame of the PDF layer (points, y upward); nothing is flipped.
#pragma once

#include "core/services/pdf/pdf_path_object.h"
#include "core/services/pdf/pdf_text_page.h"

#include <vector>

namespace sorel::detail {

struct Char {
    int index = 0;       // in the text page, generated characters counted
    int unicode = 0;     // never 0
    double left = 0, right = 0, bottom = 0, top = 0;
    double originX = 0, originY = 0;
    bool generated = false;
};

// A straight line: exactly horizontal or vertical from a rectangle, the bounding box of a stroked segment
// otherwise (which may be slanted). x0 <= x1, y0 <= y1.
struct Line {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    double thickness = 0;
};

struct Shape {
    std::vector<PdfPoint> points;  // at least 2, control points of curves included
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

struct Page {
    double width = 0;
    std::vector<Char> chars;
    std::vector<Line> lines;
    std::vector<Shape> shapes;
    std::vector<Shape> curves;

    // The page's records, in content order, from its text page and its paths.
    static Page extract(double width, const PdfTextPage& text, const std::vector<PdfPathObject>& paths);
};

} // namespace sorel::detail
