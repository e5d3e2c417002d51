// A one-shot delayed call that owners of debounced writes hold, so that tests can drive it in virtual time.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace sorel {

class DelayedCall {
public:
    virtual ~DelayedCall() = default;
    // Replaces any pending call with `action` after `ms` milliseconds.
    virtual void start(int ms, std::function<void()> action) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// The real delayed call, on the event loop of the thread that created it.
class TimerDelayedCall : public DelayedCall {
public:
    TimerDelayedCall()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            auto action = std::move(action_);
            action_ = nullptr;
            if (action)
                action();
        });
    }
    void start(int ms, std::function<void()> action) override
    {
        action_ = std::move(action);
        timer_.start(ms);
    }
    void cancel() override
    {
        timer_.stop();
        action_ = nullptr;
    }
    bool isPending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> action_;
};

using DelayedCallFactory = std::function<std::unique_ptr<DelayedCall>()>;

inline std::unique_ptr<DelayedCall> makeTimerDelayedCall()
{
    return std::make_unique<TimerDelayedCall>();
}

} // namespace sorel
