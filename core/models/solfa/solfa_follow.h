// The arithmetic that keeps the played music in view: following a score laid out as one horizontal line of
// measures, and revealing systems stacked vertically. Both answer a scroll move (stay, animate to a target over a
// duration, or jump) from the scrolling area's offset, visible length and extent; the sheets apply it. Both leave
// small corrections alone and never scroll outside the extent.
#pragma once

#include <optional>

namespace sorel {

// A scrolling area along one axis: the offset, the visible length and the extent the offset may take.
struct SolfaScrollArea {
    double offset = 0;
    double visible = 0;
    double min = 0;
    double max = 0;
};

struct SolfaScrollMove {
    enum class Kind { stay, animate, jump };
    Kind kind = Kind::stay;
    double target = 0;
    // Of an animation, ease-in-out.
    int durationMs = 0;

    static SolfaScrollMove stay() { return {}; }
    bool operator==(const SolfaScrollMove&) const = default;
};

// Where the line goes at a new beat. `left` and `right` are the playing measure's edges in the line's scroll
// coordinates, `nextWidth` the width of the following measure (0 without one); `atDownbeat` is on at beat 0. None
// for an area not attached to a scrolling view. The playing measure ends up 8 % of the visible width from the left.
SolfaScrollMove solfaFollowLine(const std::optional<SolfaScrollArea>& area, bool atDownbeat, double left,
    double right, double nextWidth);

// The vertical edges of a placed system, in the scrolling area's content coordinates.
struct SolfaSystemSpan {
    double top = 0;
    double bottom = 0;
};

// The move that shows the first system's top and, as far as it fits, the last system's bottom, each with 24 px to
// spare. Stays when a system is not placed, there is no area or its extent is not laid out yet.
SolfaScrollMove solfaRevealSystems(const std::optional<SolfaScrollArea>& area,
    const std::optional<SolfaSystemSpan>& first, const std::optional<SolfaSystemSpan>& last, int durationMs);

// How long revealing the next system takes when playback reaches a system's last measure: the time left in the
// measure, `beatsLeft` beats of `beatSeconds`, in milliseconds clamped to 1200..3500.
int solfaRevealDuration(int beatsLeft, double beatSeconds);

} // namespace sorel
