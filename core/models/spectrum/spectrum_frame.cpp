/*
 * Eases drawn levels and peak marks toward their targets and generates demonstration levels. The
 * target array has to be filled before step, which works from the arrays the previous step left
 * behind.
 */
#include "core/models/spectrum/spectrum_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorel {

void SpectrumLevels::step(double dt, double seconds)
{
    time = seconds;
    for (int b = 0; b < bands; ++b) {
        // A step of 0.02 s covers 0.6 of the gap; the cap at 1 keeps a longer step from
        // overshooting.
        if (target[b] > current[b])
            current[b] += (target[b] - current[b]) * std::min(30 * dt, 1.0);
        else
            current[b] = std::max(target[b], current[b] - 1.6 * dt);
        peaks[b] = current[b] > peaks[b] ? current[b] : std::max(0.0, peaks[b] - 0.45 * dt);
    }
}

bool SpectrumLevels::moving() const
{
    for (int b = 0; b < bands; ++b)
        if (current[b] > 0.002 || peaks[b] > 0.002)
            return true;
    return false;
}

void SpectrumLevels::showStill()
{
    constexpr double stillTime = 2.3;
    demoValues(target, stillTime);
    current = target;
    peaks = target;
    // A step of zero length leaves the copied levels as they are and sets the time that moving
    // styles read.
    step(0, stillTime);
}

void demoValues(std::span<double> out, double t)
{
    const double pulse = std::pow(0.5 + 0.5 * std::sin(2 * std::numbers::pi * 1.1 * t), 3);
    const double kick = 0.35 * pulse;
    const double n = double(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = double(i) / n;
        const double k = double(i);
        double v = (0.85 - 0.45 * x)
            * (0.5 + 0.25 * std::sin(0.37 * k + 2.3 * t) * std::sin(0.11 * k + 0.9 * t) + 0.15 * std::sin(k + 5.1 * t));
        if (x < 0.15)
            v += kick;
        out[i] = std::clamp(v, 0.0, 1.0);
    }
}

} // namespace sorel
