// The plain geometry of the PDF layer. Every coordinate is in points on the displayed page (crop box and /Rotate
// applied), origin at its lower-left corner, y growing upward; no value the layer hands out is ever non-finite.
#pragma once

namespace sorel {

struct PdfPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PdfPoint&) const = default;
};

// left <= right and bottom <= top for every box the layer makes.
struct PdfBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    double width() const { return right - left; }
    double height() const { return top - bottom; }
    bool operator==(const PdfBox&) const = default;
};

struct PdfPageSize {
    double width = 0;
    double height = 0;
    bool operator==(const PdfPageSize&) const = default;
};

} // namespace sorel
