/*
 * Projects a stored score in one step: the new projection is built from the controller's current
 * score state, then shown.
 */
#include "core/controllers/scores/score_projection.h"

#include "core/controllers/projection/projection_controller.h"
#include "core/models/scores/projected_score.h"

namespace sorel {

void projectScoreEntry(ProjectionController& projection, const ScoreEntry& entry, std::int64_t revision)
{
    projection.showScore(ProjectedScore::of(entry, projection.state().score, revision));
}

} // namespace sorel
