// The ready-made templates offered for the projected layers: seeded into a new profile's list (all but the empty
// one) and offered when the editor creates a template.
#pragma once

#include "core/models/templates/slide_template.h"

#include <vector>

namespace sorel {

// A rectangle from its left, top, width and height.
QRectF rr(double x, double y, double width, double height);

// Seven presets, with fresh ids from newOutputId on every call.
std::vector<SlideTemplate> templatePresets();

} // namespace sorel
