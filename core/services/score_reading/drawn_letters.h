// Letters that a sol-fa page draws as filled outlines instead of text, read back as characters. Each candidate
// outline is rendered and compared with the page's own text characters (their look, size and place in the row),
// so no font or stored alphabet is needed; a vowel with its accent drawn apart is rebuilt (é, è, ê, ë and the
// like) and a small raised mark becomes "’".
//
// Pure functions of their arguments, for any thread. Boxes are in points, x from the page's left edge, y downward
// from its top edge; the page is rendered at 6 pixels per point, and a pixel is dark when the sum of its three
// colour bytes is at most 459.
#pragma once

#include "core/services/pdf/pdf_path_object.h"
#include "core/services/pdf/pdf_raster.h"
#include "core/services/score_reading/pdf_page_lines.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorel::detail {

struct GlyphBox {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    bool operator==(const GlyphBox&) const = default;
};

// The boxes of the filled outlines that may be letters, in content order (outlines inside forms included): no
// side under 0.5 point or over 14, and curved or with more than two distinct x or y values (no plain rectangle).
std::vector<GlyphBox> glyphShapes(const std::vector<PdfPathObject>& paths, double pageHeight);

// The outlines of `shapes` that no text character covers, recognised against the page's text characters; those
// matching no character closely enough are left out. `render` gives the page at 6 pixels per point and is called
// only when some outline is left to recognise; without a raster, nothing is found.
std::vector<PageChar> drawnLetters(const PageText& page, const std::vector<GlyphBox>& shapes, double pageHeight,
                                   const std::function<std::optional<PdfRaster>()>& render);

} // namespace sorel::detail
