// Draws one laid-out sol-fa system into a QPainter: row labels, braces, the marks row, measure strips (volta,
// number, segno, key change, own beat count, Fine, jumps), chords, measure borders and barlines, and every cell with
// its separator or half bar, text, fermata, cell marks and slur. The selection, the cell editor and the playing
// cursor are not drawn here: they are light items above the grid, so moving them never repaints it.
//
// Text is set at fractional sizes by scaling one face drawn at a fixed pixel size, so a grid measures and draws the
// same on every device. Families go through the shared substitution table (`solfaScreenFamily`).
#pragma once

#include "core/models/solfa/solfa_grid_layout.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <vector>

class QPainter;

namespace sorel {

// Scores are drawn like paper whatever the application theme.
struct SolfaGridPalette {
    QColor ink{0xFF15181F};
    QColor line{0xFF2A2F3A};
    QColor muted{0xFF9AA3B2};
    QColor accent{0xFF2B5BCF};
    // The playing cursor's fill, drawn by the cursor's own item at 0.75 opacity.
    QColor cursor{0xFFD9E7FB};
    bool operator==(const SolfaGridPalette&) const = default;
};

// Draws `layout` for a grid `width` wide with its top-left corner at the painter's origin; paints no background.
void paintSolfaGrid(QPainter& painter, const SolfaGridLayout& layout, double width,
    const SolfaGridPalette& palette = {});

// One label of the marks row as it is drawn: the mark, its place in its measure's `marks`, its text and its box in
// grid coordinates. A beat's labels run left to right from the beat's left edge, 6 px apart, on one line that may
// run past the beat (never wrapped or clipped); a mark without text has no label.
struct SolfaMarkLabel {
    int measure = 0;
    int index = 0;
    SolfaMark mark;
    QString text;
    QRectF box;
    bool operator==(const SolfaMarkLabel&) const = default;
};

// Every label of the marks row of `layout` drawn `width` wide, measure by measure and beat by beat; none without a
// marks row. Dynamics are set in bold italic, tempo words in extra-bold, the rest in italic, in the scores' family.
std::vector<SolfaMarkLabel> solfaMarkLabels(const SolfaGridLayout& layout, double width);

// The family a score font is drawn in on this machine: the family, its stand-in or "Literata"; cached.
QString solfaInstalledFamily(const QString& family);

// The brace outline in a box of `size`, opening to the right for the left brace; mirrored for the right one.
QPainterPath solfaBracePath(QSizeF size, bool right);

} // namespace sorel
