// The text page's rules over the glyphs a page draws, apart from MuPDF so that they can be fed glyphs directly.
#pragma once

#include "core/services/pdf/pdf_text_page.h"

#include <memory>
#include <string>
#include <vector>

namespace sorel::detail {

// One font the page draws with.
struct PdfGlyphFont {
    // Absent when the font's dictionary could not be found.
    std::shared_ptr<const PdfFont> font;
    // The advance of the font's space in em, 0 when it has none.
    double spaceAdvance = 0;
};

// One glyph as the content stream draws it, all finite, in the page frame.
struct PdfGlyph {
    int font = 0;  // index into `PdfGlyphs::fonts`
    int gid = 0;
    // Glyphs of one text span (one font, one matrix, one drawing call) share it.
    int span = 0;
    // The code points the glyph stands for: a ligature may map to several, a glyph continuing the previous
    // character to none.
    std::u32string unicode;
    PdfPoint origin;
    // The linear part of the glyph's matrix: one em along x is (a, b), along y (c, d).
    double a = 1, b = 0, c = 0, d = 1;
    bool hasInk = false;
    PdfBox ink;
    double advance = 0;  // in em
};

struct PdfGlyphs {
    std::vector<PdfGlyphFont> fonts;
    std::vector<PdfGlyph> glyphs;
};

PdfTextPage layOutText(const PdfGlyphs& page);

} // namespace sorel::detail
