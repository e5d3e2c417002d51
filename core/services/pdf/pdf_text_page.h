// The characters of one PDF page as a text page orders them: drawn glyphs in reading order, with the spaces and
// line breaks the text page generates between them, each with its ink box, origin and font.
//
// The rules follow the text page of the widely used PDF engine that the score readers were tuned on (its public
// source is the reference for every threshold): runs on one baseline are read left to right, "\r\n" comes before
// a run that starts a new line, " " before a run past a word gap, a repeated run or glyph (fake bold) is dropped,
// and ligatures U+FB00 to U+FB06 split into letters that share the ligature's box.
#pragma once

#include "core/services/pdf/pdf_geometry.h"

#include <QString>

#include <memory>
#include <vector>

namespace sorel {

// The font a character is drawn with. Characters drawn with one font share one value.
struct PdfFont {
    // The full /BaseFont of the font dictionary (a subset prefix included).
    QString baseFont;
    // From the descriptor's /StemV: StemV × 5 below 140, else StemV × 4 + 140; 0 without it.
    int weight = 0;
    // The descriptor's /Flags, with 0x40 (italic) also set when /ItalicAngle is negative.
    int flags = 0;
    bool operator==(const PdfFont&) const = default;
};

struct PdfChar {
    // One UTF-16 unit: a code point beyond the BMP gives two characters with the same box; U+FFFD when the file
    // maps the glyph to no Unicode.
    char16_t unicode = 0;
    // Its position among the page's characters, generated ones included.
    int index = 0;
    // The ink box of the glyph. A glyph without ink (a space) has a box size/1000 high on its baseline; a
    // generated character has an empty box at its origin.
    PdfBox box;
    // The pen position on the baseline.
    PdfPoint origin;
    // A space or line break that the text page inserted; the content stream does not draw it.
    bool generated = false;
    // The drawn size in points (the vertical scale of the glyph's matrix); 0 for a generated character.
    double fontSize = 0;
    // Absent for a generated character.
    std::shared_ptr<const PdfFont> font;
};

struct PdfTextPage {
    std::vector<PdfChar> chars;

    // The characters' units joined, generated ones included.
    QString text() const;
};

} // namespace sorel
