/*
 * Chooses what the levels aim at on each tick and tells the box when to start or stop its frame
 * clock. setInputs stores the inputs that tick later reads; tick fills the targets and then lets
 * the levels step toward them.
 */
#include "core/models/spectrum/spectrum_motion.h"

#include <algorithm>

namespace sorel {

bool SpectrumMotion::playing() const
{
    return inputs_.clock && inputs_.clock->playing;
}

bool SpectrumMotion::active() const
{
    return (inputs_.demo && !inputs_.still) || playing();
}

SpectrumMotion::ClockChange SpectrumMotion::initialChange() const
{
    if (active())
        return ClockChange::start;
    return inputs_.demo ? ClockChange::stopAndShowStill : ClockChange::none;
}

SpectrumMotion::ClockChange SpectrumMotion::setInputs(SpectrumBoxInputs inputs, bool running)
{
    // Stored first, so that active() below judges the new inputs.
    inputs_ = std::move(inputs);
    if (!running) {
        // A stopped box starts again when it becomes active, or, outside previews, when its levels must still fall.
        if (active() || (levels_.moving() && !inputs_.demo))
            return ClockChange::start;
        return ClockChange::none;
    }
    if (!active() && inputs_.demo)
        return ClockChange::stopAndShowStill;
    // Outside previews a running clock is left alone here; keepsRunning holds it until the levels
    // have fallen.
    return ClockChange::none;
}

bool SpectrumMotion::tick(std::chrono::microseconds elapsed, std::int64_t wallMs)
{
    using namespace std::chrono;
    if (lastTick_ != microseconds::zero() && elapsed - lastTick_ < microseconds(33'000))
        return false;
    // After a long stall the step counts as 0.1 s, so a drawn level drops by at most 0.16.
    const double dt = std::clamp(duration<double>(elapsed - lastTick_).count(), 0.0, 0.1);
    lastTick_ = elapsed;
    const double seconds = duration<double>(elapsed).count();
    if (spectrum_ && playing())
        spectrum_->valuesAt(levels_.target, inputs_.clock->secondsAt(wallMs));
    else if (inputs_.demo && !inputs_.still)
        demoValues(levels_.target, seconds);
    else
        levels_.target.fill(0);
    levels_.step(dt, seconds);
    return true;
}

} // namespace sorel
