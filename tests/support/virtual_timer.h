// A delay timer on virtual time, for controllers that write after a delay.
#pragma once

#include "core/app/delay_timer.h"

#include <functional>
#include <memory>

namespace sorel::test {

// Virtual time: the delayed action runs only when the test moves the clock past it.
class VirtualTimer : public DelayTimer {
public:
    struct Clock {
        int now = 0;
        int due = -1;
        std::function<void()> action;
        void advance(int ms)
        {
            now += ms;
            if (due >= 0 && now >= due) {
                due = -1;
                action();
            }
        }
    };
    explicit VirtualTimer(std::shared_ptr<Clock> clock)
        : clock_(std::move(clock))
    {
    }
    void start(int ms, std::function<void()> action) override
    {
        clock_->due = clock_->now + ms;
        clock_->action = std::move(action);
    }
    void stop() override { clock_->due = -1; }
    bool active() const override { return clock_->due >= 0; }

private:
    std::shared_ptr<Clock> clock_;
};

} // namespace sorel::test
