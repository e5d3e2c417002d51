/*
 * Turns each playback beat into at most one reveal step, remembering the last system revealed and
 * the last one pre-revealed so that further beats in the same system ask for nothing.
 */
#include "core/controllers/scores/score_sheet_follower.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_follow.h"

namespace sorel {

std::optional<ScoreFollowStep> ScoreSheetFollower::step(const std::optional<SolfaBeat>& beat, const SolfaDoc& doc)
{
    if (!beat) {
        forget();
        return std::nullopt;
    }
    const int sys = beat->sys;
    // An index outside the document leaves the memory as it is, unlike a missing beat.
    if (sys < 0 || sys >= int(doc.systems.size()))
        return std::nullopt;
    std::optional<ScoreFollowStep> step;
    if (lastRevealed_ != sys) {
        lastRevealed_ = sys;
        step = ScoreFollowStep{ScoreFollowStep::Kind::reveal, sys, sys, systemRevealMs};
    }
    const auto& measures = doc.systems[std::size_t(sys)].measures;
    // The last system has no next one to bring in. In a measure of 4 beats with `beat->beat` at 1,
    // the duration is worked out from 3 beats.
    if (!measures.empty() && beat->meas == int(measures.size()) - 1 && lastPreRevealed_ != sys
        && sys + 1 < int(doc.systems.size())) {
        lastPreRevealed_ = sys;
        const int beats = measures.back().beatCount(beatsOfTime(doc.time));
        // Bringing the next system in also shows this one's end, so it replaces revealing this one alone.
        step = ScoreFollowStep{ScoreFollowStep::Kind::reveal, sys, sys + 1,
                               solfaRevealDuration(beats - beat->beat, beat->length)};
    }
    return step;
}

void ScoreSheetFollower::forget()
{
    lastRevealed_.reset();
    lastPreRevealed_.reset();
}

} // namespace sorel
