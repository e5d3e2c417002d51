/*
 * Converts between motion times and track pixels, and carries a press through to a retimed
 * element: trackHit finds the part, TrackDrag::from notes its start value, and step applies the
 * total travel since the press. TrackDrag and TimelinePlayback keep state between calls, so one
 * drag or one run has to stay with the same object.
 */
#include "core/models/template_editor/timeline.h"

#include "core/models/template_editor/keyframes.h"

#include <algorithm>
#include <cmath>

namespace sorel {

int timelineLengthMs(const SlideTemplate& slideTemplate)
{
    // Adding 999 before the integer division rounds up: an enterMs of 5200 gives 7699 / 1000 = 7,
    // so 7000 ms.
    const auto seconds = (slideTemplate.enterMs() + 1500 + 999) / 1000;
    return std::max(6000, seconds * 1000);
}

std::vector<TimeTick> timeTicks(int totalMs)
{
    std::vector<TimeTick> ticks;
    for (int t = 0; t <= totalMs; t += 100) {
        TimeTick tick{t, 3, std::nullopt};
        if (t % 1000 == 0) {
            tick.length = 10;
            tick.seconds = t / 1000;
        } else if (t % 500 == 0) {
            tick.length = 6;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

double timelineMs(double x, double pxPerMs, int totalMs)
{
    if (pxPerMs <= 0)
        return 0;
    return std::clamp(x / pxPerMs, 0.0, double(totalMs));
}

TrackHit trackHit(const TemplateElement& e, double x, double y, double pxPerMs)
{
    using namespace timeline_geometry;
    const double half = diamondSize / 2;
    // Going backwards lets the last of several overlapping diamonds win. One centred at 100 px is
    // hit from 93 up to, but not including, 107.
    for (int i = int(e.keys.size()) - 1; i >= 0; --i) {
        const double at = e.keys[std::size_t(i)].atMs * pxPerMs;
        if (x >= at - half && x < at + half && y >= 6 && y < 6 + diamondSize)
            return {TrackPart::key, i};
    }
    if (e.enter.kind != MotionKind::none && y >= 4 && y < 22) {
        const double left = e.enter.delayMs * pxPerMs;
        const double right = left + std::max(minBarWidth, e.enter.durationMs * pxPerMs);
        // The handle begins 6 px inside the bar and is 10 wide, so it reaches 4 px past the end;
        // testing it first gives it the overlap.
        const double handle = right - handleInset;
        if (x >= handle && x < handle + handleWidth)
            return {TrackPart::edge, -1};
        if (x >= left && x < right)
            return {TrackPart::bar, -1};
    }
    return {};
}

TrackDrag TrackDrag::from(const TemplateElement& e, TrackHit hit)
{
    TrackDrag drag{hit.part, hit.keyIndex, 0};
    if (hit.part == TrackPart::bar)
        drag.startMs = e.enter.delayMs;
    else if (hit.part == TrackPart::edge)
        drag.startMs = e.enter.durationMs;
    else if (hit.part == TrackPart::key && hit.keyIndex >= 0 && hit.keyIndex < int(e.keys.size()))
        drag.startMs = e.keys[std::size_t(hit.keyIndex)].atMs;
    return drag;
}

TemplateElement TrackDrag::step(const TemplateElement& latest, int deltaMs)
{
    TemplateElement out = latest;
    // Measured from the press rather than from `latest`, so travel past a limit is not lost: a bar
    // starting at 100 gives 0 for -150, then 50 for -50.
    const int target = startMs + deltaMs;
    switch (part) {
    case TrackPart::bar:
        out.enter.delayMs = std::clamp(target, 0, motion_limits::maxDelayMs);
        break;
    case TrackPart::edge:
        out.enter.durationMs = std::clamp(target, motion_limits::minDurationMs, motion_limits::maxDurationMs);
        break;
    case TrackPart::key: {
        KeyEdit edit = moveKey(latest.keys, keyIndex, target);
        if (edit.index < 0)
            break;
        keyIndex = edit.index;
        out.keys = std::move(edit.keys);
        break;
    }
    case TrackPart::row:
        break;
    }
    return out;
}

void TimelinePlayback::toggle(std::optional<double> playhead, int totalMs)
{
    if (running) {
        running = false;
        return;
    }
    startMs = playhead.value_or(0);
    if (startMs >= totalMs)
        startMs = 0;
    running = true;
}

double TimelinePlayback::tick(double elapsedMs, int totalMs)
{
    // `elapsedMs` counts from the start of the run, not from the previous tick; startMs is not
    // advanced here.
    const double t = startMs + elapsedMs;
    if (t >= totalMs) {
        running = false;
        return totalMs;
    }
    return t;
}

} // namespace sorel
