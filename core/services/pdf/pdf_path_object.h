// The vector paths one PDF page fills or strokes, in content order, with forms flattened through their matrices.
// Clip paths, soft-mask contents and tiling-pattern cells add nothing.
#pragma once

#include "core/services/pdf/pdf_geometry.h"

#include <vector>

namespace sorel {

enum class PdfFillRule { None, NonZero, EvenOdd };

// A rectangle is a move and three lines; a quadratic or any other curve three Bézier points (two controls, then
// the end); closing a subpath adds no point.
enum class PdfSegmentKind { Move, Line, Bezier };

struct PdfSegment {
    PdfSegmentKind kind = PdfSegmentKind::Line;
    PdfPoint point;
    bool operator==(const PdfSegment&) const = default;
};

struct PdfPathObject {
    PdfFillRule fill = PdfFillRule::None;
    bool stroked = false;
    // The line width times the square root of the matrix's |determinant|: the stroke's width on the page.
    double strokeThickness = 0;
    // Points that a singular matrix made non-finite are left out.
    std::vector<PdfSegment> segments;
};

} // namespace sorel
