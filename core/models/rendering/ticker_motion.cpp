#include "core/models/rendering/ticker_motion.h"

#include <algorithm>
#include <cmath>

namespace sorel {

double tickerLeft(double bandWidth, double textWidth, double speed, double seconds)
{
    const double period = bandWidth + std::max(0.0, textWidth);
    if (speed <= 0 || period <= 0 || seconds <= 0)
        return bandWidth;
    // fmod keeps the travelled distance exact over hours of running, where a float sum would drift.
    double travelled = std::fmod(seconds * speed, period);
    if (travelled < 0)
        travelled += period;
    return bandWidth - travelled;
}

} // namespace sorel
