// The clock of one template layer: where each element stands in its entry, exit, loop and keyframes, the swap
// of a text that changes under the same template (the old text leaves, the new one arrives), and whether the
// layer needs frames at all. The layer's time stands still while nothing moves and resumes from there.
//
// Everything is decided here, apart from drawing, on a clock given as a small interface so that a test can
// drive it frame by frame.
#pragma once

#include "core/models/rendering/screen_plan.h"
#include "core/models/templates/motion.h"

#include <QDateTime>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace sorel {

// The frame clock as the timeline drives it: started when something moves, stopped when nothing does.
class TimelineClock {
public:
    virtual ~TimelineClock() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

struct TimelineInputs {
    // Pose elements over time and swap texts; off shows every element at rest.
    bool animate = true;
    // Play the exit.
    bool exiting = false;
    // Pose at this fixed time; no clock runs.
    std::optional<double> timeMs;
    // Fixed wall-clock time for clock texts: nothing rebuilds every second.
    std::optional<QDateTime> now;
};

class TemplateTimeline {
public:
    using Scene = std::shared_ptr<const TemplateScene>;

    // One text change of one element: when it began and what was shown before.
    struct Swap {
        double at = 0;
        Scene from;
    };

    // The leave phase of a swap lasts the exit's duration, else 150 ms without any motion, else nothing.
    static double swapOutMs(const TemplateElement& element);
    // The leave phase plus the entry's duration, or plus 250 ms without an entry. Delays do not count.
    static double swapEndMs(const TemplateElement& element);

    explicit TemplateTimeline(TimelineClock& clock);

    void start(Scene scene, const TimelineInputs& inputs, const QDateTime& wallNow);
    // A new view description: swaps texts under the same template and showing, restarts the time for a new
    // template or a new showing.
    void update(Scene scene, const TimelineInputs& inputs, const QDateTime& wallNow);
    // The clock's time since it was last started.
    void tick(std::chrono::microseconds sinceStart);
    // The time is a followed play head's from now on, or again the clock's when there is none. While a play head
    // is followed no clock runs: the elements stand where the play head puts them, an endless effect included,
    // so a play head at rest needs no frames.
    void follow(std::optional<double> ms);

    double elapsedMs() const { return elapsedMs_; }
    std::optional<double> exitAtMs() const { return exitAtMs_; }
    const Scene& scene() const { return scene_; }
    const TimelineInputs& inputs() const { return inputs_; }
    QDateTime shownSince() const { return shownSince_; }
    const std::map<QString, Swap>& swaps() const { return swaps_; }

    // The layer needs frames.
    bool moving() const;
    // Some swap of an element still in the template has not ended (with 50 ms to spare).
    bool swapping() const;
    // Some element follows the clock and no fixed time is given: rebuild those elements once a second.
    bool needsSecondTicks() const;
    // What countdown timers count down from: the fixed time when one is given (whole milliseconds); else, in live
    // output without a fixed wall-clock time, the time since the template was first shown; else none.
    std::optional<std::chrono::milliseconds> countdownElapsed(const QDateTime& wallNow) const;

    // How one element stands at the current time.
    struct ElementFrame {
        MotionPose pose;
        // While a swap's old text leaves: the scene it is drawn from; null otherwise.
        const TemplateScene* leavingFrom = nullptr;
        // The element moves at all now (animated, an effect, or a swap running); otherwise it rests.
        bool posed = false;
    };
    ElementFrame frameOf(const TemplateElement& element) const;

private:
    bool swapRunning(const TemplateElement& element) const;
    void detectSwaps(const Scene& old, const TemplateScene& next);
    void animate();

    TimelineClock& clock_;
    Scene scene_;
    TimelineInputs inputs_;
    double elapsedMs_ = 0;
    double baseMs_ = 0;
    std::optional<double> exitAtMs_;
    bool following_ = false;
    QDateTime shownSince_;
    std::map<QString, Swap> swaps_;
};

} // namespace sorel
