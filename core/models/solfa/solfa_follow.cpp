/*
 * Computes scroll moves from plain numbers and keeps no state between calls. Each function finds a
 * target, clamps it to the extent, drops tiny corrections, then picks the kind of move.
 */
#include "core/models/solfa/solfa_follow.h"

#include <algorithm>
#include <cmath>

namespace sorel {

SolfaScrollMove solfaFollowLine(const std::optional<SolfaScrollArea>& area, bool atDownbeat, double left,
    double right, double nextWidth)
{
    if (!area)
        return SolfaScrollMove::stay();
    const double p = area->offset;
    const double v = area->visible;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double target = std::clamp(left - 0.08 * v, area->min, std::max(area->min, area->max));
    if (std::abs(target - p) < 8)
        return SolfaScrollMove::stay();
    if (left >= p && right <= p + v) {
        // Inside the view: slide ahead slowly on a downbeat when the next measure would not fit.
        if (atDownbeat && right + nextWidth > p + v)
            return {SolfaScrollMove::Kind::animate, target, 1800};
        return SolfaScrollMove::stay();
    }
    // More than one view away jumps: with offset 0, visible 1000 and left 1200, the target is
    // 1120.
    if (std::abs(target - p) > v)
        return {SolfaScrollMove::Kind::jump, target, 0};
    return {SolfaScrollMove::Kind::animate, target, 600};
}

SolfaScrollMove solfaRevealSystems(const std::optional<SolfaScrollArea>& area,
    const std::optional<SolfaSystemSpan>& first, const std::optional<SolfaSystemSpan>& last, int durationMs)
{
    if (!area || !first || !last || area->visible <= 0)
        return SolfaScrollMove::stay();
    const double p = area->offset;
    const double top = first->top - 24;
    double target = top;
    if (top >= p) {
        // The least offset that shows the last bottom: for bottom 700 and visible 500 it is 224.
        const double bottom = last->bottom - area->visible + 24;
        // Never so far down that the first system's top leaves the view.
        target = p >= bottom ? p : std::min(top, bottom);
    }
    target = std::clamp(target, area->min, std::max(area->min, area->max));
    if (std::abs(target - p) < 4)
        return SolfaScrollMove::stay();
    return {SolfaScrollMove::Kind::animate, target, durationMs};
}

int solfaRevealDuration(int beatsLeft, double beatSeconds)
{
    // Three beats of 0.5 s give 1500 ms; one such beat is raised to 1200.
    return std::clamp(int(std::lround(double(beatsLeft) * beatSeconds * 1000)), 1200, 3500);
}

} // namespace sorel
