/*
 * Builds the JSON of a projected score, taking the display mode from the score that the projection
 * state still holds.
 */
#include "core/controllers/score_projection.h"

#include "core/controllers/projection_controller.h"
#include "core/services/scores/score_store.h"

namespace sorel {

namespace {

QString shownScoreMode(const std::optional<Json>& shown)
{
    // A missing score, a value that is not an object, a missing "mode" or one that is not a string
    // all give "page", so reading the old score does not throw.
    if (shown && shown->is_object()) {
        const auto mode = shown->find("mode");
        if (mode != shown->end() && mode->is_string() && mode->get<std::string>() == "line")
            return QStringLiteral("line");
    }
    return QStringLiteral("page");
}

} // namespace

Json projectedScoreOf(const ScoreEntry& entry, const std::optional<Json>& shown, qint64 revision)
{
    return Json{{"id", entry.id.toStdString()},
                {"rev", revision},
                {"doc", entry.doc},
                {"mode", shownScoreMode(shown).toStdString()},
                {"zoom", 1.0},
                {"dark", false},
                {"header", true}};
}

void projectScoreEntry(ProjectionController& projection, const ScoreEntry& entry, qint64 revision)
{
    // The state is read before `showScore` runs, so the mode is that of the previous score.
    projection.showScore(projectedScoreOf(entry, projection.state().score, revision));
}

} // namespace sorel
