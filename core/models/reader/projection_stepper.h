// Stepping the projection from the keyboard and the remote control: the most recently built reading toolbar
// registers its previous and next actions here, and a step runs one of them while that toolbar is still on screen.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace sorel {

class ProjectionStepper {
public:
    using Action = std::function<void()>;
    using OnScreen = std::function<bool()>;

    // Replaces the hooks of the previous toolbar; they are never cleared, only replaced.
    void registerToolbar(OnScreen host, Action onPrevious, Action onNext);
    // Runs previous for a step below 1 and next otherwise; false when no toolbar is registered, its view is gone
    // or the action is absent.
    bool step(int delta) const;

private:
    OnScreen host_;
    Action onPrevious_;
    Action onNext_;
};

struct ProjectionKey {
    enum class Kind { Press, AutoRepeat, Release };
    enum class Arrow { Down, Right, Space, Up, Left, Other };
    Kind kind = Kind::Press;
    Arrow key = Arrow::Other;
    bool shiftControlOrAlt = false;
    bool focusInTextField = false;
};

// The step a key asks for while the shell is on screen: +1 for Down, Right or Space, -1 for Up or Left, 0 when
// projection is not live, on release, with Shift, Control or Alt, or while a text field has the focus.
int projectionKeyStep(const ProjectionKey& key, bool live, bool onScreen);

// One key event may reach both the focus path and the global handler: it steps once, the second path only reports
// it handled. Events are told apart by an id of the caller's (its timestamp), not by address: Qt may deliver the
// next auto-repeat in the same memory.
class ProjectionKeySteps {
public:
    explicit ProjectionKeySteps(const ProjectionStepper& stepper) : stepper_(stepper) {}
    bool handle(quint64 eventId, int delta);

private:
    const ProjectionStepper& stepper_;
    std::optional<quint64> lastEvent_;
};

} // namespace sorel
