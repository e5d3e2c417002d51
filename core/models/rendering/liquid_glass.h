// Glass elements of a template: which elements are glass, how a pane's blur, liquid strength and shape follow
// from the element, its scale and the fades above it, when a pane has moved enough to be drawn again, and the
// light painted over a liquid pane (sheen, inner shadow, inner highlight, rim).
#pragma once

#include "core/models/templates/slide_template.h"

#include <QRectF>
#include <QTransform>

#include <array>
#include <optional>

class QPainter;

namespace sorel {

// The element is glass: it blurs or refracts what lies behind it, and its kind can be drawn as a pane (boxes,
// ellipses, texts and icons).
bool elementGlassy(const TemplateElement& element);

// Where a pane is drawn: the 16 entries of its transform to the window's pixels (column-major), then its width
// and height. None while the pane is not placed in a window.
using GlassPlacement = std::array<double, 18>;
GlassPlacement glassPlacement(const QTransform& toWindow, QSizeF size);
// The pane must be drawn again: exactly one placement is absent, or some number moved by more than 0.01.
bool glassMoved(const std::optional<GlassPlacement>& now, const std::optional<GlassPlacement>& last);

// What one pane draws, from the element's glass inputs and the fade above it.
struct GlassPaneInputs {
    double blur = 0;   // the element's glass, a blur in template units
    double liquid = 0; // the liquid strength
    double radius = 0; // corner radius in template units
    bool oval = false;
    double scale = 1;   // output pixels per template unit
    double opacity = 1; // the element's own opacity
    double fade = 1;    // the glass fade above the pane
    QSizeF size;        // the pane in output pixels
};
struct GlassPaneLook {
    // Nothing at all is drawn, not even the element: the fade above is 0.
    bool hidden = false;
    // The element's opacity times the fade: how strongly the backdrop shows.
    double backdropOpacity = 0;
    // The blur sigma of what lies behind, in output pixels.
    double sigma = 0;
    // The liquid strength after fading: refraction and light are drawn when above 0.
    double strength = 0;
    // The corner radius in output pixels, at most half the shorter side.
    double cornerRadius = 0;

    bool operator==(const GlassPaneLook&) const = default;
};
GlassPaneLook glassPaneLook(const GlassPaneInputs& in);

// What the liquid body's shader is given, in the pane's own units: half sizes, the corner radius (at most the
// shorter half size), the width of the refracting rim, the lens strength, the liquid strength and the oval flag.
// None when there is nothing to refract: no liquid, an empty pane, or a placement that cannot be inverted.
struct LiquidShape {
    double halfWidth = 0;
    double halfHeight = 0;
    double cornerRadius = 0;
    double rim = 0;
    double lens = 0;
    double liquid = 0;
    bool oval = false;

    bool operator==(const LiquidShape&) const = default;
};
std::optional<LiquidShape> liquidShape(QSizeF size, double radius, double liquid, bool oval, const QTransform& toWindow);

// The size of the texture a liquid pane of `size` (its own units) is refracted into, when what lies beneath it is
// grabbed at `texel` of its units per texel: twice as fine as the grab, which holds no finer detail, and never
// finer than the pane itself. The pane's outline is smoothed at full size, over the stretched texture.
QSize refractionTextureSize(QSizeF size, double texel);

// One pass of a Gaussian blur of `sigma` texels out to three sigmas (at most 8 texels each side), as taps on a
// linearly filtered texture: the centre texel, then up to four pairs of texels each taken by one sample between
// them, on both sides. Weights sum to 1; pairs not needed have weight 0. Below 0.3 texels only the centre is taken.
struct GlassBlurTaps {
    double centre = 1;
    std::array<double, 4> offsets{};
    std::array<double, 4> weights{};
};
GlassBlurTaps glassBlurTaps(double sigma);

// The light over a liquid pane of strength `strength` at `scale`, on the rect rounded by `radius` (its ellipse
// when `oval`); nothing for an empty rect or no strength.
void paintLiquidLight(QPainter& painter, const QRectF& rect, double radius, double strength, double scale,
                      bool oval = false);

} // namespace sorel
