/*
 * Turns one animation value into the radius and opacity of the rings already started, keeping no
 * state between calls.
 */
#include "core/services/support/mouse_rings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorel {

std::vector<MouseRing> mouseRingsAt(double value)
{
    static constexpr std::array<double, 2> starts{0.0, 0.25};
    std::vector<MouseRing> rings;
    for (const double start : starts) {
        const double progress = std::clamp((value - start) / (1 - start), 0.0, 1.0);
        if (progress <= 0)
            continue;
        // At value 0.25 the first ring has radius 14 + 160 * 0.421875 = 81.5 and opacity 0.775.
        const double eased = 1 - std::pow(1 - progress, 3);  // ease-out cubic: fast first, slow at the end
        rings.push_back({14 + 160 * (1 - eased), 0.1 + 0.9 * (1 - progress)});
    }
    return rings;
}

} // namespace sorel
