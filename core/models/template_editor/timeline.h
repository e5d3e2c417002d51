// The animation timeline's numbers: its length, the ticks of its time ruler, what lies under the pointer on a
// track, the retiming a drag makes and the playback clock. Pure functions and one small value, so the strip under
// the canvas only draws what these say.
#pragma once

#include "core/models/templates/slide_template.h"

#include <optional>
#include <vector>

namespace sorel {

namespace timeline_geometry {
inline constexpr double rowHeight = 26;
inline constexpr double namesWidth = 170;
// The separator and its space beside the names.
inline constexpr double trackInset = 182;
inline constexpr double minTrackWidth = 100;
inline constexpr double minBarWidth = 10;
inline constexpr double handleWidth = 10;
// The handle's left edge lies this far left of the bar's right end.
inline constexpr double handleInset = 6;
inline constexpr double diamondSize = 14;
} // namespace timeline_geometry

// At least 6 s, and 1.5 s past the last entry end or keyframe, rounded up to a whole second.
int timelineLengthMs(const SlideTemplate& slideTemplate);

// One tick every 100 ms up to the length: 10 px long on whole seconds (labelled in seconds), 6 on half seconds,
// 3 otherwise.
struct TimeTick {
    int atMs = 0;
    double length = 3;
    std::optional<int> seconds;
    bool operator==(const TimeTick&) const = default;
};
std::vector<TimeTick> timeTicks(int totalMs);

// A position on the track area in ms, clamped to the timeline.
double timelineMs(double x, double pxPerMs, int totalMs);

// What a press on an element's track takes hold of: a diamond (front-most, the last key drawn), else the edge
// handle, else the entry bar, else the row.
enum class TrackPart { row, bar, edge, key };
struct TrackHit {
    TrackPart part = TrackPart::row;
    int keyIndex = -1;
};
TrackHit trackHit(const TemplateElement& element, double x, double y, double pxPerMs);

// One drag of a bar (the entry's delay), an edge (its duration) or a diamond (a key's time). Each step places the
// time at its start value plus the pointer's travel, clamped as the motion controls clamp it, on the element as it
// is now. A key is followed by the index each step returns, so it stays the dragged key across its neighbours; a
// key that is gone leaves the element unchanged.
struct TrackDrag {
    TrackPart part = TrackPart::row;
    int keyIndex = -1;
    int startMs = 0;

    static TrackDrag from(const TemplateElement& element, TrackHit hit);
    TemplateElement step(const TemplateElement& latest, int deltaMs);
};

// The playback clock: from a start time, advanced by the time elapsed since it started, stopping at the length.
struct TimelinePlayback {
    bool running = false;
    double startMs = 0;

    // Starts from the playhead (0 without one, or at or past the end), or pauses.
    void toggle(std::optional<double> playhead, int totalMs);
    // The playhead after `elapsedMs` of playing; the clock stops at the length, which it then returns.
    double tick(double elapsedMs, int totalMs);
};

} // namespace sorel
