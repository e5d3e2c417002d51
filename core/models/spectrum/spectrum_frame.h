// The levels a spectrum box draws: targets wanted now, the drawn levels eased toward them, peak-hold levels and
// the time of the last step. Also the demonstration levels of template previews.
#pragma once

#include <array>
#include <span>

namespace sorel {

struct SpectrumLevels {
    static constexpr int bands = 64;
    std::array<double, bands> target{};
    std::array<double, bands> current{};
    std::array<double, bands> peaks{};
    double time = 0; // seconds since the box's frame clock last started, as of the last step

    // Rises toward the target at min(30 × dt, 1) of the gap, falls linearly at 1.6 per second down to it;
    // peaks follow a rise at once and fall at 0.45 per second.
    void step(double dt, double seconds);
    // Whether any drawn or peak level is still above 0.002 (the box keeps ticking while levels fall).
    bool moving() const;
    // The fixed frame of still previews: the demonstration levels at 2.3 s everywhere, peaks included.
    void showStill();
};

// Demonstration levels at `seconds`: a slowly moving shape with the lowest 15 % of bands beating at 1.1 Hz.
void demoValues(std::span<double> out, double seconds);

} // namespace sorel
