// Draws the levels of a spectrum box in one of the spectrum styles, inside a drawing area of the box: 4 % margins
// left and right, a height of `sizePercent` of the box placed at its top, middle or bottom. Line widths and blurs
// follow the box width over 1920. An unknown style draws as "barres".
#pragma once

#include "core/models/spectrum/spectrum_frame.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace sorel {

enum class SpectrumPlacement { top, center, bottom };

struct SpectrumPaint {
    QString style = QStringLiteral("barres");
    QList<QColor> colors; // palette colours, the first and the last used; at least one
    double sizePercent = 100;
    SpectrumPlacement placement = SpectrumPlacement::bottom;
};

// The drawing area inside a box of `box` size.
QRectF spectrumDrawingArea(QSizeF box, double sizePercent, SpectrumPlacement placement);

// `n` levels in 0..1 resampled from the lowest 54 bands (of `peaks` or of `current`), raised to the power 1.15;
// mirrored ones have the lowest band in the middle and the highest at both ends.
QList<double> spectrumValues(const SpectrumLevels& levels, int n, bool mirror, bool peaks = false);

void paintSpectrum(QPainter& painter, QSizeF box, const SpectrumPaint& paint, const SpectrumLevels& levels);

} // namespace sorel
