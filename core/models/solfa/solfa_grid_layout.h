// One system of a sol-fa score laid out as the editor's grid: one column per beat, beats grouped into measures, one
// row per voice and per lyric verse, a measure strip above the measures, optional rows for system marks and chords,
// a label column and braces. Sizes are logical pixels at the caller's scale; widths share the grid's width by
// whole-number weights taken from the score model's beat needs (an estimate per character, never a font), so a
// layout is a value that is tested with numbers, hit by the pointer and drawn by `paintSolfaGrid` alike.
//
// A layout holds a copy of the system it was built from and the few score fields its drawing reads, so an overlay
// (cell editor, selection, playing cursor) may keep it after the document is replaced by undo or redo. Every
// geometric answer takes the grid's total width: one layout serves a grid at any width.
//
// Coordinates, top to bottom: marks row (when some measure holds a system mark), measure strip, chord row (when some
// measure holds a chord), then the rows block. Left to right: label column, left brace, measures, right brace,
// filler.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

// What one build of the grid depends on besides the score and the system.
struct SolfaGridOptions {
    double scale = 1;
    // With a controller: taller rows, a placeholder in empty note cells.
    bool editing = false;
    bool showLabels = true;
    // Explicit width of each measure (line layouts): every beat then weighs 1, no brace and no filler.
    std::optional<QList<double>> widths;
    // Forces bold notes (the projection's line mode).
    bool boldNotes = false;
    // The typical system need of the score; none takes `solfaTypicalSystemNeed` of the score.
    std::optional<double> typicalNeed;
    // The number shown in each measure's strip; missing entries show nothing.
    QStringList measureLabels;
};

// The derived sizes of a grid, in logical pixels.
struct SolfaGridSizes {
    double notes = 0;      // N: notes size x 1.3 x scale
    double lyrics = 0;     // L: lyrics size x 1.3 x scale
    double voiceRow = 0;   // 1.85 N editing, else 1.5 N
    double lyricRow = 0;   // 1.9 L editing, else 1.6 L
    double strip = 0;      // 16 x scale
    double marksRow = 0;   // 15 x scale, 0 without system marks
    double chordRow = 0;   // 1.25 N, 0 without chords
    double labelColumn = 0; // 26 x scale with labels, else 0
    double brace = 0;      // 9 x scale on each side when braced, else 0
    double inset = 0;      // 3 x scale inside each measure, left and right
    double separator = 0;  // 0.55 N in front of every beat but the first
    double slurReach = 0;  // 3 x scale + 1: how far a slur runs into the neighbouring measure

    static SolfaGridSizes of(const SolfaTypography& typography, double scale, bool editing);
};

// One display row with its place in the rows block (top measured from the grid's top).
struct SolfaGridRow {
    SolfaRow row;
    double top = 0;
    double height = 0;
    // The label column's text: "S:" for a voice row, the verse label for a verse row.
    QString label;
    // A verse row whose verse style is bold.
    bool bold = false;
};

// The cell under a point: its row (index into `rows()`), measure and beat.
struct SolfaGridCell {
    int row = 0;
    int measure = 0;
    int beat = 0;
    bool operator==(const SolfaGridCell&) const = default;
};

// How a slur runs under one note cell (`slurLine`).
struct SolfaSlurLine {
    bool reachesLeft = false;
    bool reachesRight = false;
    double leftReach = 0;
    double rightReach = 0;
    bool operator==(const SolfaSlurLine&) const = default;
};

// A slur found under a point: the measure and the slur as stored.
struct SolfaSlurHit {
    int measure = 0;
    SolfaSlur slur;
    bool operator==(const SolfaSlurHit&) const = default;
};

// A fermata found under a point.
struct SolfaFermataHit {
    int measure = 0;
    int beat = 0;
    bool operator==(const SolfaFermataHit&) const = default;
};

class SolfaGridLayout {
public:
    // How far from a drawn slur or fermata a point still hits it, in pixels.
    static constexpr double markTolerance = 3;

    // The layout of system `system` of `doc`; an index outside the score gives a layout without measures.
    SolfaGridLayout(const SolfaDoc& doc, int system, SolfaGridOptions options);

    // The height the grid of that system takes, from the counts alone (equal to `height()` of the built layout).
    static double heightOf(const SolfaDoc& doc, int system, double scale, bool editing = false);

    const SolfaGridOptions& options() const { return options_; }
    const SolfaGridSizes& sizes() const { return sizes_; }
    const SolfaSystem& system() const { return system_; }
    int systemIndex() const { return systemIndex_; }
    bool lastSystem() const { return lastSystem_; }
    int transpose() const { return transpose_; }
    const SolfaTypography& typography() const { return typography_; }
    bool braced() const { return sizes_.brace > 0; }
    const std::vector<SolfaGridRow>& rows() const { return rows_; }

    double height() const;
    // Strip, marks row and chord row: where the rows block starts.
    double rowsTop() const { return sizes_.marksRow + sizes_.strip + sizes_.chordRow; }
    double rowsHeight() const { return rowsHeight_; }
    int measureCount() const { return int(beatWeights_.size()); }
    int beatCount(int measure) const;
    // 2 when the beat carries a fermata (`fermataAt`), else 1: how long the playing cursor stays on it.
    double lengthFactor(int measure, int beat) const;
    // The weights measures and beats share the width by; the filler's is 0 when there is none.
    const std::vector<double>& measureWeights() const { return measureWeights_; }
    double fillerWeight() const { return fillerWeight_; }

    // ---- rectangles, for a grid `width` wide

    // The whole measure (marks row to the bottom of the rows block), without label column or braces.
    QRectF measureRect(int measure, double width) const;
    // The measure strip, 16 x scale high, as wide as the measure.
    QRectF stripRect(int measure, double width) const;
    // The rows block of a measure: carries its border line and barline.
    QRectF rowsBlockRect(int measure, double width) const;
    // One beat of the marks row or of the chord row (empty rectangle when the row does not exist).
    QRectF marksRect(int measure, int beat, double width) const;
    QRectF chordRect(int measure, int beat, double width) const;
    // The cell of a row, measure and beat: its separator box (beats after the first) and its body.
    QRectF cellRect(int row, int measure, int beat, double width) const;
    // The body alone: the cell without its separator box; where the text, the selection and the cell editor go.
    QRectF bodyRect(int row, int measure, int beat, double width) const;
    // The label of a row in the label column (empty without labels).
    QRectF labelRect(int row) const;
    // The left (or right) brace box: below the strip, marks and chord rows, as high as all rows.
    QRectF braceRect(bool right, double width) const;

    // The playing cursor's rectangle of a beat: from 2 px before the beat's text (after its separator) to the
    // beat's end, from 1 px below the top of the rows down to 2 px above the bottom of the last voice row. Verse
    // rows below the last voice row are not covered.
    QRectF cellOf(int measure, int beat, double width) const;
    // The cell under `point`: inside the rows block and the measure inset, edges left and top included. None in
    // the strip, marks and chord rows, the label column, the braces, the filler and the insets.
    std::optional<SolfaGridCell> cellOf(QPointF point, double width) const;

    // ---- marks

    // True when the beat has a fermata: in the measure's list, or a "fermata" mark without voice or on voice 0.
    bool fermataAt(int measure, int beat) const;
    // The box a fermata is drawn in above voice 0's cell of that beat (empty when it has none).
    QRectF fermataRect(int measure, int beat, double width) const;
    // The articulation and ornament marks of a voice on a beat (no voice counts as voice 0), fermatas left out,
    // their labels joined by one space.
    QString cellMarks(int measure, int voice, int beat) const;
    // How the slurs of a voice run under a beat's cell; none when no slur covers it. Slurs join across barlines
    // inside the system, never across systems.
    std::optional<SolfaSlurLine> slurLine(int measure, int voice, int beat) const;
    // The slur bar of a note cell, in grid coordinates (empty when the cell has no slur line).
    QRectF slurRect(int row, int measure, int beat, double width) const;
    // The drawn slur or fermata within `markTolerance` of `point`, else none.
    std::optional<SolfaSlurHit> slurAt(QPointF point, double width) const;
    std::optional<SolfaFermataHit> fermataAt(QPointF point, double width) const;

    // The text of a cell: the note cell of a voice row, the syllable of a verse row.
    QString cellText(int row, int measure, int beat) const;
    // The syllable of the next beat is blank, or this is the measure's last beat: a verse cell draws at full size.
    bool spills(int row, int measure, int beat) const;

private:
    struct Span {
        double left = 0;
        double width = 0;
    };
    Span measureSpan(int measure, double width) const;
    Span beatSpan(int measure, int beat, double width) const;
    double bottomOfVoices() const;

    SolfaGridOptions options_;
    SolfaGridSizes sizes_;
    SolfaSystem system_;
    SolfaTypography typography_;
    int systemIndex_ = 0;
    bool lastSystem_ = false;
    int transpose_ = 0;
    std::vector<SolfaGridRow> rows_;
    double rowsHeight_ = 0;
    // Per measure: its weight and its beats' weights.
    std::vector<double> measureWeights_;
    std::vector<std::vector<double>> beatWeights_;
    double fillerWeight_ = 0;
    double totalWeight_ = 0;
};

// The natural width of each measure of a system laid out on one horizontal line: every beat of a measure as wide
// as its widest beat (text, syllables and chord counted in characters), plus separators and the inset.
QList<double> solfaLineWidths(const SolfaDoc& doc, int system, double scale);

} // namespace sorel
