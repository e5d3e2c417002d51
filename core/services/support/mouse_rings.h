// The rings that show where the mouse pointer is: two circles closing in on it over 1.1 s, the second starting
// a quarter of the way in. Numbers only; the overlay item draws them.
#pragma once

#include <vector>

namespace sorel {

struct MouseRing {
    double radius = 0;   // logical pixels
    double opacity = 0;  // of the accent colour
};

inline constexpr int kMouseRingsDurationMs = 1100;
inline constexpr double kMouseRingWidth = 4;

// The rings drawn at animation value `value` (0 to 1); a ring that has not started yet is left out.
std::vector<MouseRing> mouseRingsAt(double value);

} // namespace sorel
