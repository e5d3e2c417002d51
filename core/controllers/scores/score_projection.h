// Putting a stored score on the projection outputs: a new projection of its document (`ProjectedScore::of`) under
// a new revision, since the outputs take a document once per id and revision.
#pragma once

#include <cstdint>

namespace sorel {

class ProjectionController;
struct ScoreEntry;

// Shows the score on the outputs, which also makes projection live. The revision is the time in milliseconds.
void projectScoreEntry(ProjectionController& projection, const ScoreEntry& entry, std::int64_t revision);

} // namespace sorel
