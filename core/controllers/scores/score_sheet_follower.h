// Which systems the editor's vertical and page sheets bring into view as playback moves: the playing system over
// 700 ms when playback enters it, then, in its last measure, the next one as well over the time left in that
// measure (1.2 to 3.5 s), once per system. Playback ending forgets both, so playing again from the start reveals
// the first system again wherever the sheet was scrolled to.
#pragma once

#include "core/models/scores/score_projection_layout.h"
#include "core/models/solfa/solfa_timeline.h"

#include <optional>

namespace sorel {

class SolfaDoc;

class ScoreSheetFollower {
public:
    static constexpr int systemRevealMs = 700;

    // The reveal a new beat asks for, if any; no beat (playback stopped) forgets what was revealed.
    std::optional<ScoreFollowStep> step(const std::optional<SolfaBeat>& beat, const SolfaDoc& doc);
    // A change of layout: the systems are placed anew.
    void forget();

    std::optional<int> lastRevealed() const { return lastRevealed_; }
    std::optional<int> lastPreRevealed() const { return lastPreRevealed_; }

private:
    std::optional<int> lastRevealed_;
    std::optional<int> lastPreRevealed_;
};

} // namespace sorel
