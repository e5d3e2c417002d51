// Putting a stored score on the projection outputs: the projected score is the stored document under a new
// revision (the outputs take a document once per id and revision), in the display mode of the score already on
// screen, at zoom 1, light, with its header.
#pragma once

#include "core/json/json_fwd.h"

#include <QtGlobal>

#include <optional>

namespace sorel {

class ProjectionController;
struct ScoreEntry;

// The projected score of `entry` ({"id", "rev", "doc", "mode", "zoom", "dark", "header"}, no beat); `shown` is the
// score on screen, whose "mode" ("page" or "line") is kept, "page" without one.
Json projectedScoreOf(const ScoreEntry& entry, const std::optional<Json>& shown, qint64 revision);

// Shows the score on the outputs, which also makes projection live. The revision is the time in milliseconds.
void projectScoreEntry(ProjectionController& projection, const ScoreEntry& entry, qint64 revision);

} // namespace sorel
