// What crosses the border between the score document readers and the sol-fa text importer: positioned lines of
// text (`SourceLine`, made of `SolfaGlyph`s with their fonts) going in, a score with its warnings coming out
// (`SolfaImportResult`). All of them are plain values that a background worker can take and hand back unchanged;
// none refers to a file or a page.
//
// Units are those of the source: PDF points (x to the right, y downwards, pages stacked on one axis) or, for plain
// text and Word, character columns and line numbers (a character in column c covers [c, c + 1), height 1).
//
// A `SourceLine` is immutable: its derived values (text, dominant font, blankness) are computed once when it is
// built, so two workers may read the same lines at once.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace sorel {

// `text` with every mathematical digit (U+1D7CE to U+1D7FF, the five styled sets), full-width digit and
// Arabic-Indic digit (both forms) replaced by the ASCII digit of the same value; everything else unchanged.
QString normalizeDigits(const QString& text);

// The text of one UTF-16 unit, as a glyph holds it; those of ASCII characters share their storage.
QString unitText(QChar c);

struct SolfaGlyph;

// The font one character was drawn with (PDF text only).
struct SolfaFontStyle {
    // Already normalised by the PDF reader.
    QString family;
    double size = 0;
    bool bold = false;
    bool italic = false;

    // family|bold|italic with the booleans as "true" or "false"; the size is not part of it.
    QString key() const;
    // The dominant style of the non-blank glyphs that have one: the most frequent key (the first met on a tie),
    // with the upper median of that key's sizes; none when no such glyph exists.
    static std::optional<SolfaFontStyle> of(const QList<SolfaGlyph>& glyphs);
    bool operator==(const SolfaFontStyle&) const = default;
};

// One character of a line with its horizontal extent (x1 >= x0).
struct SolfaGlyph {
    // One UTF-16 unit for text and Word sources, what the PDF reader found for PDFs.
    QString ch;
    double x0 = 0;
    double x1 = 0;
    std::optional<SolfaFontStyle> style;

    // Its character is empty after trimming.
    bool isBlank() const;
    double centre() const { return (x0 + x1) / 2; }
    bool operator==(const SolfaGlyph&) const = default;
};

// What a document reader measured around a line besides its characters (all x in the line's unit).
struct SourceLineGeometry {
    // The glyphs' x positions follow the page's layout, so vertical alignment between lines means something;
    // false for a line a reader assembled itself (a Word table row, its cells joined with " | ").
    bool positional = true;
    // Thin bar lines drawn through the line.
    QList<double> bars;
    QList<double> thickBars;
    // Filled by the importer when it rebuilds note lines; the PDF reader leaves it empty.
    QList<double> doubleBars;
    // Short bar lines that cross only part of the line's height.
    QList<double> halfBars;
    // Horizontal rules under the line, by left and right end.
    QList<std::pair<double, double>> underlines;
    // A brace or bracket stands at the left of the line.
    bool braced = false;
    // Share (0 to 1) of dark pixels in the band of the line's characters, when the page was rendered.
    std::optional<double> ink;
    // Mean thickness in points of the dark runs across the middle of its letters, when the page was rendered.
    std::optional<double> stroke;

    bool operator==(const SourceLineGeometry&) const = default;
};

// One line of a source document, in reading order.
class SourceLine {
public:
    SourceLine(QList<SolfaGlyph> glyphs, double y, double height, SourceLineGeometry geometry = {});
    // A line of plain text: one glyph per UTF-16 unit, one column wide, a tab reaching the next multiple of 8;
    // height 1 and no geometry.
    static SourceLine fromText(const QString& text, double y, bool positional = true);

    const QList<SolfaGlyph>& glyphs() const { return glyphs_; }
    double y() const { return y_; }
    // The text height in the unit of y: points for PDF, 1 for text and Word lines.
    double height() const { return height_; }
    const SourceLineGeometry& geometry() const { return geometry_; }
    bool positional() const { return geometry_.positional; }
    const QList<double>& bars() const { return geometry_.bars; }
    const QList<double>& thickBars() const { return geometry_.thickBars; }
    const QList<double>& doubleBars() const { return geometry_.doubleBars; }
    const QList<double>& halfBars() const { return geometry_.halfBars; }
    const QList<std::pair<double, double>>& underlines() const { return geometry_.underlines; }
    bool braced() const { return geometry_.braced; }
    std::optional<double> ink() const { return geometry_.ink; }
    std::optional<double> stroke() const { return geometry_.stroke; }

    // The glyphs' characters joined, digits folded by normalizeDigits.
    const QString& text() const { return text_; }
    const std::optional<SolfaFontStyle>& fontStyle() const { return fontStyle_; }
    bool isBlank() const { return blank_; }

    bool operator==(const SourceLine& other) const;

private:
    QList<SolfaGlyph> glyphs_;
    double y_ = 0;
    double height_ = 0;
    SourceLineGeometry geometry_;
    QString text_;
    std::optional<SolfaFontStyle> fontStyle_;
    bool blank_ = true;
};

// What every score importer returns.
struct SolfaImportResult {
    std::shared_ptr<SolfaDoc> doc;
    // The key was read from the document rather than assumed.
    bool keyFound = false;
    // The time signature was read from the document rather than deduced.
    bool timeFound = false;
    // Warnings for the user, in French, in the order they were raised; callers may append.
    QStringList notes;
    // The lines the score was read from, kept so that the import can run again with another key or time.
    QList<SourceLine> lines;
};

} // namespace sorel
