// One system of a sol-fa score laid out for print: its label column, braces, measures with their mark, band,
// chord and note or lyric rows, and bar lines, as positioned items in points (y downward from the system's
// top-left corner) and a height; and the factor by which a system is scaled down so that it fits on a page.
//
// Widths come from the beat needs of the score model (an estimate per character), never from a font, so the same
// weights in every row of a measure keep its beats aligned and the layout is tested with numbers. The engraver's
// painter only draws the items.
#pragma once

#include "core/models/solfa/solfa_doc.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

inline constexpr double a4WidthPt = 595.275590551181;
inline constexpr double a4HeightPt = 841.8897637795275;
inline const QColor solfaMidGrey{97, 97, 97};

// A text run set in one face (an index the engraving resolves into a font), on one line without wrapping.
struct SolfaTextItem {
    QRectF box;
    QString text;
    int face = 0;
    double size = 0;
    QColor colour = Qt::black;
    // Left, centred or right in the box; at its top, its vertical centre, or its baseline on the box's bottom.
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // Cut at this rectangle; without it the text may run outside its box.
    std::optional<QRectF> clip;
};

// A filled rectangle: bar lines, half bars, underlines, volta edges and horizontal rules.
struct SolfaRuleItem {
    QRectF rect;
    QColor colour = Qt::black;
};

// A stroked outline of lines and cubic curves (the braces).
struct SolfaCurveItem {
    QPainterPath path;
    double width = 0.8;
    QColor colour = Qt::black;
};

struct SolfaItems {
    std::vector<SolfaTextItem> texts;
    std::vector<SolfaRuleItem> rules;
    std::vector<SolfaCurveItem> curves;

    // Every item of `other` moved by `offset`.
    void append(const SolfaItems& other, QPointF offset);
};

// The faces a system block is set in, as indexes of the engraving's faces.
struct SolfaSystemFaces {
    int regular = 0;
    int bold = 0;
    int boldItalic = 0;
    int lyric = 0;
    int boldLyric = 0;
    int note = 0;
};

struct SolfaSystemBlock {
    double width = 0;
    double height = 0;
    SolfaItems items;
};

// The factor, 0.2 to 1, by which the sizes of system `index` are multiplied so that its rows fit the page height
// left under the header gap and the measure band.
double solfaSystemScale(const SolfaDoc& doc, int index);

// System `index` of `doc` as wide as the page's content, at `typography` (the document's, or a scaled copy),
// `labels` its measure numbers and `typicalNeed` the document's typical system need.
SolfaSystemBlock layoutSolfaSystem(const SolfaDoc& doc, int index, const QStringList& labels,
    const SolfaTypography& typography, double typicalNeed, const SolfaSystemFaces& faces);

// The size a cell's text is set at in `room` points: shrunk, to no less than 0.8 x `size`, when its estimated
// width (characters x size x 0.52) exceeds a positive room.
double solfaCellTextSize(const QString& text, double size, double room);

// What stands over a note for a mark code: a sign for the usual articulations, else the code's short form.
QString solfaPdfSymbol(const QString& code);

} // namespace sorel
