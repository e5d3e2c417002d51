// The text of one PDF page turned into the lines a sol-fa score was typed in: consecutive characters of one text
// line at one height become rows, rows side by side at one height become groups, stray small characters (octave
// marks, "." and ":" set smaller) join the nearest group, each group gets its word spaces back, letter-spaced
// titles are closed up, a group is cut where a lyric column stands beside the notes, and lines that are fragments
// of one another (a word set a little higher inside a note line) are merged.
//
// Pure functions of their arguments, for any thread. Lengths are PDF points, x from the page's left edge, y
// downward from its top edge (page-local: the reader adds the page's place in the document afterwards).
#pragma once

#include "core/models/solfa/solfa_source.h"
#include "core/services/pdf/pdf_geometry.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace sorel::detail {

// One character kept from a page.
struct PageChar {
    // One code point, never white space.
    QString ch;
    // Vertical centre and height of its box, y downward; the height is at least 1 for a character of the text.
    double cy = 0;
    double h = 0;
    // White space or a line break stood between the previously kept character and this one.
    bool space = false;
    std::optional<SolfaFontStyle> style;
    double x0 = 0;
    double x1 = 0;
    bool operator==(const PageChar&) const = default;
};

// The page as its text page reads it: one box per UTF-16 unit of `text` (y upward, from the page's lower-left
// corner) and one font style per unit, either of which may be shorter than the text.
struct PageText {
    QString text;
    std::vector<PdfBox> boxes;
    QList<std::optional<SolfaFontStyle>> styles;
};

// The page's lines sorted by y, each at its group's centre with its line height, positional and without any of
// the measures a render adds. `drawn` are letters the page draws as outlines instead of text. A character whose
// box is empty, not finite or missing is dropped (the space before it still counts for the next one).
QList<SourceLine> pageLines(const PageText& page, const std::vector<PageChar>& drawn, double pageHeight);

// The glyphs of a title typed with a space between letters respaced into its words; any other line unchanged.
QList<SolfaGlyph> letterSpaced(const QList<SolfaGlyph>& glyphs);

// The glyphs cut where a second column starts (a lyric or a verse beside the notes, a row of dots after a
// word); one list when there is no such gap.
QList<QList<SolfaGlyph>> splitColumns(const QList<SolfaGlyph>& glyphs, double lineHeight);

// `lines` (sorted by y) with every line that lies inside a longer one, less than half a height away and without
// colliding glyphs, merged into it.
QList<SourceLine> mergeFragments(QList<SourceLine> lines);

} // namespace sorel::detail
