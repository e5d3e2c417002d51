// The animated picture of an effect element: ribbons, waves, an aurora, rising particles, bokeh, light rays,
// twinkling stars, confetti, a moving pattern or liquid blobs, drawn for one moment. Every item is computed from
// the time and a fixed hash of its number, so one moment gives the same picture on every output, and nothing is
// kept between frames.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace sorel {

enum class EffectKind { liquid, pattern, confetti, stars, rays, bokeh, particles, aurora, waves, ribbons };

// The kind an element's `effect` name draws: any name not known, the empty one among them, draws liquid.
EffectKind effectKindOf(const QString& name);

// How many items (blobs, pieces, stars, rays, circles, particles, curtains, waves, ribbons) a kind draws at a
// density; patterns have no count (0), their density sets the gap between their lines.
int effectItemCount(EffectKind kind, double density);

// `a` moved towards `b` by `f` (0..1), alpha included.
QColor mixColours(const QColor& a, const QColor& b, double f);

// The n-th pseudo-random number of item i, in [0, 1).
double unitHash(double i, double n);

// The three colours an effect draws with: `fill`, `fill2` and `stroke`, each replaced by its default when it is
// fully transparent.
struct EffectColours {
    QColor first;
    QColor second;
    QColor third;
};
EffectColours effectColoursOf(const TemplateElement& element);

// When an effect is given no time (still renders), it shows this moment.
inline constexpr double stillEffectMs = 4200;

struct EffectPainter {
    TemplateElement element;
    double effectMs = stillEffectMs;
    double scale = 1; // output pixels per canvas unit

    // Draws the frame into the box (0, 0, size), clipped to it; an empty box draws nothing.
    void paint(QPainter& painter, QSizeF size) const;
};

} // namespace sorel
