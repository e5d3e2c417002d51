// A delayed call driven by hand: tests advance virtual time instead of waiting.
#pragma once

#include "core/services/support/delayed_call.h"

namespace sorel {

class VirtualClock {
public:
    qint64 now = 0;
};

class VirtualDelayedCall : public DelayedCall {
public:
    explicit VirtualDelayedCall(VirtualClock& clock)
        : clock_(clock)
    {
    }
    void start(int ms, std::function<void()> action) override
    {
        due_ = clock_.now + ms;
        action_ = std::move(action);
        ++starts;
    }
    void cancel() override { action_ = nullptr; }
    bool isPending() const override { return bool(action_); }
    // Moves virtual time to `clock.now` and runs the call when it fell due.
    void poll()
    {
        if (action_ && clock_.now >= due_) {
            auto action = std::move(action_);
            action_ = nullptr;
            action();
        }
    }
    qint64 due() const { return due_; }
    int starts = 0;

private:
    VirtualClock& clock_;
    qint64 due_ = 0;
    std::function<void()> action_;
};

} // namespace sorel
