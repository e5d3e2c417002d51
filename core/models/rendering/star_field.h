// The twinkling stars of an "etoiles" effect and its shooting star at one moment, laid out in the effect's box:
// where each disc lies, how large it is and its colour with its twinkle, and where the streak runs. Both the
// painter of still pictures and the output's scene-graph drawing read this one layout.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace sorel {

struct StarDisc {
    QPointF centre;
    double radius = 0;
    QColor colour; // its alpha carries the twinkle
};

// A line from the tail to the head with round caps, shaded across the x span from the tail (colour at alpha 0)
// to the head (colour); the head lies to the right of the tail.
struct ShootingStar {
    QPointF tail;
    QPointF head;
    double width = 0;
    QColor colour;
};

struct StarField {
    std::vector<StarDisc> stars;
    std::optional<ShootingStar> shootingStar; // only during the first quarter of every 5 effect seconds
};

// The stars of `element` at `effectMs` in a box of `size` drawn at `scale` output pixels per canvas unit.
StarField starFieldAt(const TemplateElement& element, double effectMs, double scale, QSizeF size);

} // namespace sorel
