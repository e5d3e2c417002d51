/*
 * Layer time is kept in elapsedMs_, and poses, swaps and exits are worked out from it on demand.
 * start() and update() take in a scene, tick() and follow() move the time, and frameOf() turns it
 * into the pose of one element. animate() starts the clock when moving() says frames are needed,
 * and tick() stops it when they no longer are; baseMs_ carries the time across those pauses.
 */
#include "core/services/rendering/template_timeline.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Moving and swapping go on this long after their last pose, so the resting frame is drawn.
constexpr double settleMs = 50;
constexpr double fadeOutMs = 150;
constexpr double fadeInMs = 250;

MotionPose fadedPose(double opacity)
{
    MotionPose pose;
    pose.opacity = std::clamp(opacity, 0.0, 1.0);
    return pose;
}

MotionPose leavePose(const TemplateElement& e, double s)
{
    if (e.exit.kind != MotionKind::none)
        return exitPose(e.exit.copyWith(std::nullopt, std::nullopt, 0), s);
    // Half-way through the fade, at 75 of 150 ms, the opacity is 0.5.
    return fadedPose(1 - s / fadeOutMs);
}

MotionPose arrivePose(const TemplateElement& e, double s)
{
    if (e.enter.kind != MotionKind::none)
        return enterPose(e.enter.copyWith(std::nullopt, std::nullopt, 0), s);
    return fadedPose(s / fadeInMs);
}

bool anyEndless(const SlideTemplate& t)
{
    return std::any_of(t.elements.begin(), t.elements.end(),
        [](const TemplateElement& e) { return !e.hidden && e.endless(); });
}

} // namespace

double TemplateTimeline::swapOutMs(const TemplateElement& e)
{
    if (e.exit.kind != MotionKind::none)
        return e.exit.durationMs;
    // An entry without an exit gives no leave phase, so the new text enters at once. With neither
    // motion the whole swap takes 150 + 250 = 400 ms.
    return e.enter.kind == MotionKind::none ? fadeOutMs : 0;
}

double TemplateTimeline::swapEndMs(const TemplateElement& e)
{
    return swapOutMs(e) + (e.enter.kind != MotionKind::none ? e.enter.durationMs : fadeInMs);
}

TemplateTimeline::TemplateTimeline(TimelineClock& clock)
    : clock_(clock)
{
}

void TemplateTimeline::start(Scene scene, const TimelineInputs& inputs, const QDateTime& wallNow)
{
    scene_ = std::move(scene);
    inputs_ = inputs;
    shownSince_ = wallNow;
    if (inputs_.exiting)
        exitAtMs_ = 0;
    if (inputs_.timeMs)
        elapsedMs_ = *inputs_.timeMs;
    animate();
}

void TemplateTimeline::update(Scene scene, const TimelineInputs& inputs, const QDateTime& wallNow)
{
    const Scene old = std::move(scene_);
    scene_ = std::move(scene);
    inputs_ = inputs;
    if (old && old->slideTemplate.id == scene_->slideTemplate.id && old->showing == scene_->showing) {
        if (inputs_.animate && !inputs_.timeMs && !exitAtMs_ && !inputs_.exiting)
            detectSwaps(old, *scene_);
    } else {
        // The clock must stop before the time is reset: animate() takes a new baseMs_ and restarts
        // the count only when the clock is inactive.
        clock_.stop();
        baseMs_ = 0;
        elapsedMs_ = 0;
        exitAtMs_.reset();
        shownSince_ = wallNow;
        swaps_.clear();
    }
    if (inputs_.timeMs) {
        clock_.stop();
        elapsedMs_ = *inputs_.timeMs;
    }
    // The exit is timed from the first update that asks for it; later ones leave its start where
    // it is.
    if (inputs_.exiting && !exitAtMs_)
        exitAtMs_ = elapsedMs_;
    animate();
}

void TemplateTimeline::detectSwaps(const Scene& old, const TemplateScene& next)
{
    const std::optional<ProjectionLayer> layer =
        next.layer ? next.layer : (next.content ? std::optional(next.content->layer) : std::nullopt);
    if (layer && next.settings.transitionOf(*layer).scene == SceneChange::cut)
        return;
    for (const TemplateElement& e : next.slideTemplate.elements) {
        if (e.hidden)
            continue;
        if (swapIdentity(e, *old) == swapIdentity(e, next))
            continue;
        // With a 150 ms leave phase begun at 1000, a change at 1100 keeps the running swap, and
        // the arrival from 1150 on shows the scene current by then. A change at 1200 starts a new
        // swap.
        if (auto it = swaps_.find(e.id); it != swaps_.end() && elapsedMs_ - it->second.at < swapOutMs(e))
            continue; // the text on screen keeps leaving; the newest data arrives after it
        swaps_[e.id] = Swap{elapsedMs_, old};
    }
}

void TemplateTimeline::tick(std::chrono::microseconds sinceStart)
{
    // The clock counts from zero at each start: after a rest at 800 ms, a tick at 16 ms gives 816.
    elapsedMs_ = baseMs_ + double(sinceStart.count()) / 1000.0;
    if (!moving())
        clock_.stop();
}

void TemplateTimeline::follow(std::optional<double> ms)
{
    // Set before animate() is called, because moving() answers false for as long as following_ is
    // set.
    following_ = ms.has_value();
    if (!ms) {
        animate();
        return;
    }
    clock_.stop();
    elapsedMs_ = *ms;
}

bool TemplateTimeline::swapRunning(const TemplateElement& e) const
{
    const auto it = swaps_.find(e.id);
    return it != swaps_.end() && elapsedMs_ - it->second.at <= swapEndMs(e) + settleMs;
}

bool TemplateTimeline::swapping() const
{
    if (!scene_)
        return false;
    return std::any_of(scene_->slideTemplate.elements.begin(), scene_->slideTemplate.elements.end(),
        [this](const TemplateElement& e) { return swapRunning(e); });
}

bool TemplateTimeline::moving() const
{
    if (!scene_ || !inputs_.animate || inputs_.timeMs || following_)
        return false;
    // A swap needs frames even in a template that is not animated, so it is tested before
    // animated(). Once an exit has begun swaps no longer count, as in frameOf().
    if (!exitAtMs_ && swapping())
        return true;
    const SlideTemplate& t = scene_->slideTemplate;
    if (!t.animated())
        return false;
    if (!exitAtMs_)
        return elapsedMs_ <= t.enterMs() + settleMs || anyEndless(t);
    return elapsedMs_ - *exitAtMs_ <= t.exitMs() + settleMs || anyEndless(t);
}

bool TemplateTimeline::needsSecondTicks() const
{
    if (!scene_ || inputs_.now)
        return false;
    const auto& elements = scene_->slideTemplate.elements;
    return std::any_of(elements.begin(), elements.end(), [](const TemplateElement& e) { return e.ticks(); });
}

void TemplateTimeline::animate()
{
    if (moving() && !clock_.isActive()) {
        baseMs_ = elapsedMs_;
        clock_.start();
    }
}

TemplateTimeline::ElementFrame TemplateTimeline::frameOf(const TemplateElement& e) const
{
    ElementFrame frame;
    if (!inputs_.animate)
        return frame;
    const bool swapNow = !exitAtMs_ && swapRunning(e);
    // An element that has no motion of its own and is no effect is posed only while its swap runs,
    // and rests again afterwards.
    frame.posed = e.enter.kind != MotionKind::none || e.exit.kind != MotionKind::none
        || e.loop.kind != LoopKind::none || !e.keys.empty() || e.type == ElementType::effect || swapNow;
    if (!frame.posed)
        return frame;
    const double t = elapsedMs_;
    MotionPose pose;
    if (exitAtMs_) {
        pose = exitPose(e.exit, t - *exitAtMs_);
    } else if (auto it = swaps_.find(e.id); it != swaps_.end()) {
        // A finished swap stays in the map, so later frames still take the arrival branch rather
        // than the layer's own entry.
        const double s = t - it->second.at;
        const double out = swapOutMs(e);
        if (s < out) {
            pose = leavePose(e, s);
            // Borrowed from the swap, which keeps the old scene alive; replacing or clearing that
            // swap can end the pointer's life.
            frame.leavingFrom = it->second.from.get();
        } else {
            pose = arrivePose(e, s - out);
        }
    } else {
        pose = enterPose(e.enter, t);
    }
    // Loop and keyframes run on layer time, so a swap does not restart them.
    frame.pose = pose * loopPose(e.loop, t) * keyPose(e.keys, e.keysLoop, t);
    return frame;
}

std::optional<std::chrono::milliseconds> TemplateTimeline::countdownElapsed(const QDateTime& wallNow) const
{
    if (inputs_.timeMs)
        return std::chrono::milliseconds(std::llround(*inputs_.timeMs));
    if (!inputs_.now && scene_ && scene_->data.animate && shownSince_.isValid())
        return std::chrono::milliseconds(shownSince_.msecsTo(wallNow));
    return std::nullopt;
}

} // namespace sorel
