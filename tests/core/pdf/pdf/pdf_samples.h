// The fixture files of the PDF layer's tests, each built by its generator below from the page it describes.
#pragma once

#include "tests/core/pdf/pdf/pdf_fixture.h"

namespace sorel::testing {

// Page 1: words in three fonts (sizes 9 to 18, bold, slanted italic), a right-hand word written before the
// left-hand one, TJ kerning, a line drawn twice for bold, invisible text, an "ﬁ" ligature, ":" "." and a space.
PdfFixture textSample();

// Page 1: paths (a 100 × 0.8 bar, a triangle, a polyline, a Bézier, a form scaled × 2 holding a 0.5 pt stroke, a
// filled-and-stroked square), a soft mask and a tiling pattern whose contents must not count, and Type3 text.
PdfFixture pathSample();

// Pages: a 200 × 100 page turned by /Rotate 90 with an "H" on it; a page cropped to 200 × 100 of 300 × 200; an
// A4 page; a 14,400 pt square.
PdfFixture framesSample();

// 24 A4 pages of sol-fa: a title, then 12 systems of four voices, each voice a note line, and a lyrics line.
PdfFixture solfaScoreSample();

} // namespace sorel::testing
