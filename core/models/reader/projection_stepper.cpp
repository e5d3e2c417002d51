/*
 * Maps keys to a direction and runs the matching action of the last registered toolbar, at most
 * once for successive deliveries of the same event.
 */
#include "core/models/reader/projection_stepper.h"

namespace sorel {

void ProjectionStepper::registerToolbar(OnScreen host, Action onPrevious, Action onNext)
{
    host_ = std::move(host);
    onPrevious_ = std::move(onPrevious);
    onNext_ = std::move(onNext);
}

bool ProjectionStepper::step(int delta) const
{
    if (!host_ || !host_())
        return false;
    // A delta of 0 also selects previous, so a 0 from projectionKeyStep, meaning no step, has to
    // be filtered out by the caller.
    const Action& action = delta < 1 ? onPrevious_ : onNext_;
    if (!action)
        return false;
    action();
    return true;
}

int projectionKeyStep(const ProjectionKey& key, bool live, bool onScreen)
{
    // Only Release is refused here; AutoRepeat passes, so a held key keeps stepping.
    if (key.kind == ProjectionKey::Kind::Release || !onScreen || !live || key.shiftControlOrAlt || key.focusInTextField)
        return 0;
    switch (key.key) {
    case ProjectionKey::Arrow::Down:
    case ProjectionKey::Arrow::Right:
    case ProjectionKey::Arrow::Space:
        return 1;
    case ProjectionKey::Arrow::Up:
    case ProjectionKey::Arrow::Left:
        return -1;
    case ProjectionKey::Arrow::Other:
        return 0;
    }
    return 0;
}

bool ProjectionKeySteps::handle(quint64 eventId, int delta)
{
    if (lastEvent_ == eventId)
        return true;
    lastEvent_ = eventId;
    return stepper_.step(delta);
}

} // namespace sorel
