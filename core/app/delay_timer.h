// A one-shot delay that a controller or store restarts on every change; tests substitute a virtual one so that delays
// pass without waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace sorel {

class DelayTimer {
public:
    virtual ~DelayTimer() = default;
    // Cancels any pending run, then runs `action` once after `ms` milliseconds.
    virtual void start(int ms, std::function<void()> action) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

// The event loop's timer.
class QtDelayTimer : public DelayTimer {
public:
    QtDelayTimer()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (action_)
                action_();
        });
    }
    void start(int ms, std::function<void()> action) override
    {
        action_ = std::move(action);
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> action_;
};

} // namespace sorel
