// The blobs of a liquid effect at one moment, laid out in the effect's box: the diagonal shade beneath them and
// each soft disc (its centre, radius and colour, faded from 85 % of the colour's alpha at the centre to none at
// the rim), drawn in order over the shade. Both the painter of still pictures and the output's scene-graph
// drawing read this one layout.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace sorel {

struct LiquidBlob {
    QPointF centre;
    double radius = 0;
    QColor colour; // at the centre, before the fade
};

struct LiquidField {
    // The shade runs from the box's top left corner (`from`) to its bottom right corner (`to`).
    QColor from;
    QColor to;
    std::vector<LiquidBlob> blobs;
};

// The most blobs a liquid effect draws, whatever its density.
inline constexpr int liquidBlobLimit = 9;

// The liquid effect of `element` at `effectMs` in a box of `size`.
LiquidField liquidFieldAt(const TemplateElement& element, double effectMs, QSizeF size);

// The finest detail of a liquid effect in a box of `size` inside its outline, at any moment: a thirty-second of
// the smallest radius a blob takes. A picture of the effect with a pixel that long shows the same shading.
double liquidFieldDetail(QSizeF size);

} // namespace sorel
